/*
 * Implements the translation manager. The constructor reads the Arabic locale file as the fallback
 * table. set_language swaps the current table and notifies listeners. tr() checks term_overrides
 * for ar and en, then the current table, then the fallback, and finally returns the key. Overrides
 * are read from the database on first need and cached per database path until
 * reload_term_overrides, which i18n_manager registers as a cache clearer. Listeners are
 * shared_ptrs that are flagged removed rather than erased while a notification runs, and prune()
 * erases them afterwards.
 */
#include "core/i18n/i18n.h"

#include "core/caches.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstdio>
#include <exception>
#include <optional>

namespace i18n {
namespace {

void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Flushed after every line so a warning appears at once on standard output.
    std::fflush(stdout);
}

QString error_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A locale file's strings, or nullopt when it is missing or not a JSON object
// (a damaged file is treated as a missing one, so the Arabic texts show
// instead of keys).
std::optional<QHash<QString, QString>> read_locale_file(const QString& path) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("[i18n] WARNING: locale file not found: ") + path);
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = error.error != QJsonParseError::NoError
                                ? error.errorString()
                                : QStringLiteral("not a JSON object");
        say(QStringLiteral("[i18n] WARNING: locale file is not valid JSON, ignored: %1 (%2)")
                .arg(path, why));
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    QHash<QString, QString> strings;
    strings.reserve(object.size());
    int skipped = 0;
    // Values that are not strings, such as numbers or nested objects, are counted and left out, so
    // tr falls back to Arabic for those keys.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            strings.insert(it.key(), it.value().toString());
        else
            ++skipped;
    }
    if (skipped > 0)
        say(QStringLiteral("[i18n] WARNING: %1: %2 entries are not text, ignored")
                .arg(path)
                .arg(skipped));
    return strings;
}

bool is_name_char(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

// Only Arabic is marked right to left.
const std::vector<Language> LANGUAGES{
    {QStringLiteral("ar"), QStringLiteral("العربية"), QStringLiteral("العربية"),
     QStringLiteral("🇱🇾"), true},
    {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English"),
     QStringLiteral("🇬🇧"), false},
    {QStringLiteral("tr"), QStringLiteral("Türkçe"), QStringLiteral("Türkçe"), QStringLiteral("🇹🇷"),
     false},
    {QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("Español"),
     QStringLiteral("🇪🇸"), false},
    {QStringLiteral("fr"), QStringLiteral("Français"), QStringLiteral("Français"),
     QStringLiteral("🇫🇷"), false},
};

const Language* find_language(const QString& code) {
    for (const Language& l : LANGUAGES)
        if (l.code == code) return &l;
    return nullptr;
}

// Walks the text once, copying characters into out. For example, with params {n: 3}, "{n} items
// {{x}}" gives "3 items {x}". A name must be letters, digits or underscores and must not start
// with a digit. An unclosed '{', a lone '}', a bad name or a missing value drops the partial
// output and returns the input, so "{1}" or "{n" come back as written.
QString format(const QString& text, const Params& params) {
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'{') {
            if (i + 1 < n && text[i + 1] == u'{') {
                out += u'{';
                ++i;
                continue;
            }
            // The name runs to the next '}', so "{a{b}" reads "a{b" as the name and then fails the
            // character check.
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close < 0) return text;
            const QStringView name = QStringView(text).mid(i + 1, close - i - 1);
            if (name.isEmpty() || name.front().isDigit()) return text;
            for (QChar nc : name)
                if (!is_name_char(nc)) return text;
            const auto value = params.constFind(name.toString());
            if (value == params.cend()) return text;
            out += value->toString();
            // The loop's ++i then resumes just after the closing brace.
            i = close;
        } else if (c == u'}') {
            if (i + 1 < n && text[i + 1] == u'}') {
                out += u'}';
                ++i;
                continue;
            }
            return text;
        } else {
            out += c;
        }
    }
    return out;
}

QString default_locale_dir() {
    return QDir(config::paths().resource_dir).filePath(QStringLiteral("core/i18n/locales"));
}

I18nManager::I18nManager(const QString& locale_dir) : locale_dir_(locale_dir) {
    // A missing or damaged Arabic file leaves both tables empty, so every tr returns its key.
    fallback_ =
        read_locale_file(locale_path(QStringLiteral("ar"))).value_or(QHash<QString, QString>());
    strings_ = fallback_;
}

I18nManager::~I18nManager() = default;

QString I18nManager::locale_path(const QString& code) const {
    return QDir(locale_dir_).filePath(code + QStringLiteral(".json"));
}

void I18nManager::load_current_strings() {
    // A missing or damaged file for the chosen language falls back to the whole Arabic table
    // rather than an empty one.
    strings_ = read_locale_file(locale_path(language_)).value_or(fallback_);
}

void I18nManager::set_language(const QString& code) {
    if (!find_language(code)) {
        say(QStringLiteral("[i18n] Unknown language: ") + code);
        return;
    }
    language_ = code;
    load_current_strings();
    try {
        save_setting(QStringLiteral("language"), code);
    } catch (...) {
        // The change still holds for this run; say why it will not survive a restart.
        say(QStringLiteral("[i18n] cannot store the language setting: ") +
            error_text(std::current_exception()));
    }
    const auto snapshot = listeners_;  // a listener may add or remove listeners
    for (const auto& l : snapshot) {
        // A listener removed by an earlier callback in this same pass is skipped here; the
        // snapshot's shared_ptr keeps its entry alive even after prune has erased it from
        // listeners_.
        if (l->removed) continue;
        if (l->owned && l->owner.isNull()) {
            l->removed = true;  // its screen is gone: dropped without a word
            continue;
        }
        try {
            l->callback(code);
        } catch (...) {
            say(QStringLiteral("[i18n] Listener error: ") + error_text(std::current_exception()));
        }
    }
    prune();
}

bool I18nManager::is_rtl() const {
    const Language* l = find_language(language_);
    // An unknown language_ counts as right to left, like the Arabic default.
    return l ? l->rtl : true;
}

Qt::LayoutDirection I18nManager::get_direction() const {
    return is_rtl() ? Qt::RightToLeft : Qt::LeftToRight;
}

const I18nManager::Overrides& I18nManager::overrides() const {
    static const Overrides none;
    const QString& path = config::paths().db_path;
    // The table of the last path is returned directly. Otherwise a table cached for a path seen
    // before is used. Otherwise term_overrides is read once and the result is cached, even when it
    // is empty after a failure, so a failed read is not repeated on every tr call.
    if (last_overrides_ && path == last_db_path_) return *last_overrides_;
    auto cached = override_cache_.constFind(path);
    if (cached != override_cache_.cend()) {
        last_db_path_ = path;
        last_overrides_ = *cached;
        return **cached;
    }
    // No database yet (before the first start-up has made one): nothing to
    // read, and nothing is created by looking.
    if (!QFileInfo::exists(path)) return none;
    // Nothing is cached while the file is missing, so the first call after the database appears
    // reads it. The returned reference stays valid until reload_term_overrides, because the cache
    // holds the shared_ptr.
    auto loaded = std::make_shared<Overrides>();
    try {
        db::Conn c = db::get_connection();
        for (const db::Row& row :
             c.query(QStringLiteral("SELECT key, value_ar, value_en FROM term_overrides")))
            loaded->insert(row.text(0), Override{row.text(1), row.text(2)});
    } catch (...) {
        say(QStringLiteral("[i18n] cannot read term_overrides: ") +
            error_text(std::current_exception()));
        loaded->clear();  // no overrides until the next reload
    }
    override_cache_.insert(path, loaded);
    last_db_path_ = path;
    last_overrides_ = loaded;
    return *loaded;
}

QString I18nManager::tr(const QString& key) const {
    // Overrides hold only Arabic and English wording, so other languages skip them, and an empty
    // override counts as absent.
    if (language_ == u"ar" || language_ == u"en") {
        const Overrides& ov = overrides();
        auto it = ov.constFind(key);
        if (it != ov.cend()) {
            const QString& wording = language_ == u"ar" ? it->ar : it->en;
            if (!wording.isEmpty()) return wording;
        }
    }
    // An empty string counts as missing, so a blank entry falls through to Arabic and then to the
    // key itself.
    auto own = strings_.constFind(key);
    if (own != strings_.cend() && !own->isEmpty()) return *own;
    auto ar = fallback_.constFind(key);
    if (ar != fallback_.cend() && !ar->isEmpty()) return *ar;
    return key;
}

QString I18nManager::tr(const QString& key, const Params& params) const {
    const QString text = tr(key);
    // Without params the looked-up text is returned unscanned, so a "{{" in it stays doubled.
    return params.isEmpty() ? text : format(text, params);
}

ListenerId I18nManager::on_language_change(LanguageListener callback) {
    // Ids come from a counter that only increases, so an id is never reused within a run.
    auto l = std::make_shared<Listener>(Listener{next_id_++, false, nullptr, std::move(callback)});
    listeners_.push_back(l);
    return l->id;
}

ListenerId I18nManager::on_language_change(QObject* owner, LanguageListener callback) {
    // A null owner makes this a free listener, held until it is removed by id.
    if (!owner) return on_language_change(std::move(callback));
    auto l = std::make_shared<Listener>(Listener{next_id_++, true, owner, std::move(callback)});
    listeners_.push_back(l);
    return l->id;
}

void I18nManager::remove_listener(ListenerId id) {
    // An unknown id flags nothing; prune still drops listeners whose owners have been destroyed.
    for (const auto& l : listeners_)
        if (l->id == id) l->removed = true;
    prune();
}

void I18nManager::remove_listener(QObject* owner) {
    for (const auto& l : listeners_)
        if (l->owned && l->owner == owner) l->removed = true;
    prune();
}

void I18nManager::prune() {
    std::erase_if(listeners_, [](const std::shared_ptr<Listener>& l) {
        return l->removed || (l->owned && l->owner.isNull());
    });
}

// Counts the listeners a set_language call would reach. Being const, it skips dead entries without
// pruning them.
int I18nManager::listener_count() const {
    int n = 0;
    for (const auto& l : listeners_)
        if (!l->removed && !(l->owned && l->owner.isNull())) ++n;
    return n;
}

void I18nManager::reload_term_overrides() {
    // last_overrides_ is reset too; otherwise overrides() would return the old table while the
    // path is unchanged.
    override_cache_.clear();
    last_db_path_.clear();
    last_overrides_.reset();
}

void I18nManager::load_from_settings() {
    try {
        const QString code = get_settings()->language;
        // An unknown stored code is ignored without a message, leaving the current language and
        // strings as they were.
        if (!find_language(code)) return;
        language_ = code;
        load_current_strings();
    } catch (...) {
        say(QStringLiteral("[i18n] cannot read the language setting: ") +
            error_text(std::current_exception()));
    }
}

I18nManager& i18n_manager() {
    static I18nManager instance;
    // A restored backup brings its own term_overrides.
    static const bool registered = [] {
        caches::register_clearer([] { i18n_manager().reload_term_overrides(); });
        return true;
    }();
    (void)registered;
    return instance;
}

QString tr(const QString& key) { return i18n_manager().tr(key); }
QString tr(const QString& key, const Params& params) { return i18n_manager().tr(key, params); }
void set_language(const QString& code) { i18n_manager().set_language(code); }
QString get_language() { return i18n_manager().get_language(); }
bool is_rtl() { return i18n_manager().is_rtl(); }
Qt::LayoutDirection get_direction() { return i18n_manager().get_direction(); }

bool load_language_at_startup() {
    I18nManager& m = i18n_manager();
    m.load_from_settings();
    // Also true when the setting could not be read, because Arabic then stays current.
    return m.is_rtl();
}

}  // namespace i18n

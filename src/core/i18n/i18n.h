#pragma once

// Translation and text direction.
//
// Every label a screen shows is looked up by key: the shop's own wording from
// `term_overrides` (Arabic and English only), else the current language's
// locale file, else the Arabic file, else the key itself. Named placeholders
// ("{n}", "{name}") are filled from the values passed.
//
//   label->setText(i18n::tr("pos.customer", {{"n", 3}}));
//
// Inside a QObject subclass an unqualified tr(...) is QObject::tr, which would
// silently return the key: write i18n::tr (or ::tr) there. Outside classes the
// global tr below is the same function. Keys kept in tables and translated
// later are written tr_key("area.name") so the locale check finds them.
//
// The manager lives on the GUI thread, like every caller of it.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace i18n {

struct Language {
    QString code;
    QString name;
    QString native_name;
    QString flag;  // an emoji, shown beside the native name
    bool rtl;
};

// The supported languages, in the order Settings shows them.
extern const std::vector<Language> LANGUAGES;
const Language* find_language(const QString& code);

using Params = QVariantMap;
using LanguageListener = std::function<void(const QString& code)>;
using ListenerId = quint64;

// Fills named placeholders. "{{" and "}}" stand for single braces. When a
// placeholder has no value or a brace is malformed the text comes back as it
// was given; values the text does not name are ignored.
QString format(const QString& text, const Params& params);

// The folder of the shipped locale files: RESOURCE_DIR/core/i18n/locales.
QString default_locale_dir();

class I18nManager {
public:
    // Starts in Arabic with the Arabic file as both current and fallback strings.
    explicit I18nManager(const QString& locale_dir = default_locale_dir());
    ~I18nManager();
    I18nManager(const I18nManager&) = delete;
    I18nManager& operator=(const I18nManager&) = delete;

    // Unknown codes are reported on standard output and change nothing.
    // Otherwise: load the file, store the `language` setting, tell the listeners.
    void set_language(const QString& code);
    QString get_language() const { return language_; }
    bool is_rtl() const;
    Qt::LayoutDirection get_direction() const;

    QString tr(const QString& key) const;
    QString tr(const QString& key, const Params& params) const;

    // A free callback, held until remove_listener(id).
    ListenerId on_language_change(LanguageListener callback);
    // A callback belonging to `owner`: held weakly, dropped once the owner is
    // destroyed (a screen that is gone is never called).
    ListenerId on_language_change(QObject* owner, LanguageListener callback);
    void remove_listener(ListenerId id);
    void remove_listener(QObject* owner);
    int listener_count() const;

    // Empties the override cache; the next tr reads `term_overrides` again.
    void reload_term_overrides();
    // Start-up: the stored `language` setting becomes current if it is a known
    // code. Stores nothing and calls no listener; a failure keeps the language.
    void load_from_settings();

    QString locale_path(const QString& code) const;

private:
    struct Override {
        QString ar;
        QString en;
    };
    using Overrides = QHash<QString, Override>;
    struct Listener {
        ListenerId id;
        bool owned;
        QPointer<QObject> owner;
        LanguageListener callback;
        bool removed = false;
    };

    void load_current_strings();
    const Overrides& overrides() const;
    void prune();

    QString locale_dir_;
    QString language_ = QStringLiteral("ar");
    QHash<QString, QString> strings_;
    QHash<QString, QString> fallback_;
    std::vector<std::shared_ptr<Listener>> listeners_;
    ListenerId next_id_ = 1;
    // Keyed by database path: a restored or switched database has its own.
    mutable QHash<QString, std::shared_ptr<const Overrides>> override_cache_;
    mutable QString last_db_path_;
    mutable std::shared_ptr<const Overrides> last_overrides_;
};

// The process's one manager, created on first use.
I18nManager& i18n_manager();

QString tr(const QString& key);
QString tr(const QString& key, const Params& params);
void set_language(const QString& code);
QString get_language();
bool is_rtl();
Qt::LayoutDirection get_direction();

// Start-up step: loads the stored language; true when it is written right to left.
bool load_language_at_startup();

// Marks a key that is kept in a table and translated later.
constexpr const char* tr_key(const char* key) { return key; }

}  // namespace i18n

using i18n::get_direction;
using i18n::tr;

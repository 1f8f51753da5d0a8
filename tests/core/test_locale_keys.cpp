// Every translation key the program uses has a text in all five locale files,
// the files agree with each other, and widget code cannot fall into
// QObject::tr by writing a bare tr(...).

#include "core/i18n/i18n.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// One literal key found in the sources, with the place it was found for failure messages.
struct KeyUse {
    QString key;
    QString where;  // file:line
};

struct Scan {
    std::vector<KeyUse> keys;
    std::vector<QString> bare_calls;  // file:line of tr( without i18n:: or ::
};

// Finds translation calls with a literal key in one file's text.
void scan_text(const QString& text, const QString& file, bool widget_code, Scan& out) {
    // The pattern matches tr or tr_key followed by a plain quoted key, optionally inside
    // QStringLiteral( or after u. The \b keeps str( out, and keys with a quote or backslash are
    // not matched.
    static const QRegularExpression call(
        QStringLiteral(R"re(\b(tr|tr_key)\s*\(\s*(?:QStringLiteral\s*\(\s*|u)?"([^"\\]*)")re"));
    // The text is split into lines so each finding can carry its 1-based line number.
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const QString trimmed = line.trimmed();
        // Lines that start with a comment marker are skipped, including the * lines inside block
        // comments. A call after code on the same line is still scanned.
        if (trimmed.startsWith(QStringLiteral("//")) || trimmed.startsWith(u'*') ||
            trimmed.startsWith(QStringLiteral("/*")))
            continue;
        auto it = call.globalMatch(line);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString before = line.left(m.capturedStart(1));
            const QString where = file + u':' + QString::number(n + 1);
            if (m.captured(1) == u"tr") {
                // The text before the matched name decides how the call is reached.
                const bool qualified = before.endsWith(QStringLiteral("i18n::"));
                // For X::tr with X ending in a letter, digit or underscore, the call is a class's
                // own tr, and it is skipped without recording its key. A bare ::tr leaves a space
                // or nothing before the colons, so it is kept.
                if (!qualified && before.endsWith(QStringLiteral("::"))) {
                    const QString owner = before.chopped(2);
                    // Some class's own tr (QObject::tr): not ours.
                    if (!owner.isEmpty() &&
                        (owner.back().isLetterOrNumber() || owner.back() == u'_'))
                        continue;
                } else if (!qualified && !before.endsWith(u'.') &&
                           !before.endsWith(QStringLiteral("->"))) {
                    if (widget_code) out.bare_calls.push_back(where);
                }
            }
            // tr_key keys are recorded with no qualification check.
            const QString key = m.captured(2);
            if (key.endsWith(u'.')) continue;  // a fixed beginning completed at run time
            out.keys.push_back({key, where});
        }
    }
}

// All .cpp and .h files under src are walked recursively. Paths are kept relative to src, so ui/
// and app/ mark widget code.
Scan scan_sources() {
    Scan out;
    const QString src = QStringLiteral(DAVO_SOURCE_DIR) + QStringLiteral("/src");
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        const QString rel = path.mid(src.size() + 1);
        const bool widget_code =
            rel.startsWith(QStringLiteral("ui/")) || rel.startsWith(QStringLiteral("app/"));
        scan_text(QString::fromUtf8(f.readAll()), rel, widget_code, out);
    }
    return out;
}

// These are the {word} names in a text, as a set, so order and repeats do not matter.
QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression name(QStringLiteral(R"(\{(\w+)\})"));
    QSet<QString> names;
    auto it = name.globalMatch(text);
    while (it.hasNext()) names.insert(it.next().captured(1));
    return names;
}

// code → key → text, read the way the program reads them.
std::map<QString, QJsonObject> shipped_files() {
    // A file that is missing or not a JSON object is reported as a failure and left out of the
    // map.
    std::map<QString, QJsonObject> files;
    for (const i18n::Language& lang : i18n::LANGUAGES) {
        const QString path =
            i18n::default_locale_dir() + u'/' + lang.code + QStringLiteral(".json");
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "missing locale file " << path.toStdString();
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
        // A valid JSON array parses without error but still fails the isObject check.
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            ADD_FAILURE() << path.toStdString()
                          << " is not a JSON object: " << error.errorString().toStdString();
            continue;
        }
        files[lang.code] = doc.object();
    }
    return files;
}

TEST(LocaleKeys, TheScannerFindsEveryFormOfCall) {
    const QString sample = QStringLiteral(R"(
        a = i18n::tr("a.qualified");
        b = ::tr(QStringLiteral("b.global"), {{"n", 1}});
        c = manager->tr(u"c.member");
        d = QObject::tr("not.ours");
        e = str("not.a.call");
        f = tr_key("f.table");
        g = i18n::tr(QStringLiteral("audit.action.") + action);
        h = tr("h.bare");
        // i = tr("i.comment");
    )");
    Scan scan;
    scan_text(sample, QStringLiteral("ui/sample.cpp"), true, scan);
    QStringList keys;
    for (const KeyUse& k : scan.keys) keys << k.key;
    EXPECT_EQ(keys, (QStringList{"a.qualified", "b.global", "c.member", "f.table", "h.bare"}));
    ASSERT_EQ(scan.bare_calls.size(), 1u);
    EXPECT_EQ(scan.bare_calls[0], QStringLiteral("ui/sample.cpp:9"));
}

TEST(LocaleKeys, EveryKeyInUseHasATextInEveryLanguage) {
    const auto files = shipped_files();
    // Every language file must load, or the key checks below would quietly miss a language.
    ASSERT_EQ(files.size(), i18n::LANGUAGES.size());
    const Scan scan = scan_sources();
    for (const KeyUse& use : scan.keys) {
        for (const auto& [code, strings] : files) {
            const QJsonValue v = strings.value(use.key);
            EXPECT_TRUE(v.isString() && !v.toString().trimmed().isEmpty())
                << "key \"" << use.key.toStdString() << "\" (" << use.where.toStdString()
                << ") has no text in " << code.toStdString() << ".json";
        }
    }
    // Bare calls are reported only after every key has been checked.
    for (const QString& where : scan.bare_calls)
        ADD_FAILURE() << where.toStdString()
                      << ": write i18n::tr(...) in widget code; a bare tr is QObject::tr there";
}

// The union of all files' keys is checked, so a key found in only one file is caught in the
// others. Placeholders are compared with Arabic; for example "{n} items" and "{n} أصناف" both give
// {n}.
TEST(LocaleKeys, TheFiveFilesAgreeKeyForKey) {
    const auto files = shipped_files();
    std::set<QString> all_keys;
    for (const auto& [code, strings] : files)
        for (const QString& key : strings.keys()) all_keys.insert(key);
    for (const QString& key : all_keys) {
        // If ar.json did not load, this is an undefined value and the placeholder comparison is
        // skipped.
        const QJsonValue arabic = files.count(QStringLiteral("ar"))
                                      ? files.at(QStringLiteral("ar")).value(key)
                                      : QJsonValue();
        for (const auto& [code, strings] : files) {
            const QJsonValue v = strings.value(key);
            if (!v.isString() || v.toString().trimmed().isEmpty()) {
                ADD_FAILURE() << "\"" << key.toStdString() << "\" has no text in "
                              << code.toStdString() << ".json";
                continue;
            }
            // The same placeholders in every language, or a filled text shows raw braces.
            if (arabic.isString()) {
                EXPECT_EQ(placeholders(v.toString()), placeholders(arabic.toString()))
                    << "placeholders of \"" << key.toStdString() << "\" differ in "
                    << code.toStdString() << ".json";
            }
        }
    }
}

}  // namespace

// The search key: the folding table, marks, case and blanks; the byte-level
// form used by the SQL function gives exactly the same keys.

#include "core/text/fold.h"

#include "core/db/db.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Case {
    const char* input;
    const char* key;
};

// UTF-8 literals so the table reads as the shop types it.
const Case kCases[] = {
    {"أحمد", "احمد"},
    {"إبراهيم", "ابراهيم"},
    {"آمنة", "امنه"},
    {"ٱلله", "الله"},
    {"مكتبة", "مكتبه"},
    {"مستشفى", "مستشفي"},
    {"مؤسسة", "موسسه"},
    {"بريء شاطئ", "بريء شاطي"},  // only the hamza on a yeh folds
    {"مُحَمَّدٌ", "محمد"},            // harakat and shadda removed
    {"قَهْوَةً", "قهوه"},            // tanween and sukun
    {"  Green TEA  ", "green tea"},
    {"\tPepsi\n", "pepsi"},
    {"ÇAY Şeker", "çay şeker"},  // other scripts fold through Qt's rules
    {"ΣΟΦΊΑ", "σοφία"},
    {"\xC2\xA0"
     "Café\xC2\xA0",
     "café"},                       // non-breaking spaces trimmed
    {"قهوة Latte ً", "قهوه latte"},  // a trailing mark leaves a blank that is trimmed
    {"%_\\", "%_\\"},
    {"", ""},
};

TEST(Fold, FoldsArabicFormsMarksCaseAndBlanks) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text::fold(QString::fromUtf8(c.input)), QString::fromUtf8(c.key));
    }
}

TEST(Fold, ByteFormGivesTheSameKeys) {
    std::string out = "left over";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        text::fold_utf8(c.input, std::strlen(c.input), out);
        EXPECT_EQ(QString::fromStdString(out), QString::fromUtf8(c.key));
    }
    // Bytes that are not UTF-8 fold as Qt reads them.
    const std::string broken = "AB\xD8";
    text::fold_utf8(broken.data(), broken.size(), out);
    EXPECT_EQ(QString::fromStdString(out), text::fold(QString::fromUtf8(broken)));
}

class SqlFold : public testsupport::ShopTest {};

TEST_F(SqlFold, EveryConnectionHasTheFunctionAndItAgreesWithTheScreens) {
    for (const bool pooled : {true, false}) {
        SCOPED_TRACE(pooled ? "pooled" : "fresh");
        db::set_pooling(pooled);
        for (int round = 0; round < 2; ++round) {  // the second round reuses a pooled handle
            db::Conn c = db::get_connection();
            for (const Case& k : kCases) {
                SCOPED_TRACE(k.input);
                EXPECT_EQ(c.scalar(QStringLiteral("SELECT fold(?)"), {QString::fromUtf8(k.input)})
                              .toString(),
                          QString::fromUtf8(k.key));
            }
            EXPECT_FALSE(c.scalar(QStringLiteral("SELECT fold(NULL)")).isValid());
        }
    }
    db::set_pooling(true);
}

}  // namespace

// Pictures of the till with a cart of 12 lines in Arabic and English, written
// to build/dev/shots/ for a person to look at, with a check that no button or
// label is squeezed below what its text needs.

#include "ui/pos/till_fixture.h"

#include "app/startup.h"
#include "modules/crm/crm.h"
#include "support/ui/shots.h"
#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QDir>
#include <QDoubleSpinBox>

namespace {

using namespace tilltest;

// The numeric pad's target line elides on purpose.
QStringList squeezed(QWidget* root) {
    return shots::squeezed(root, {.elided_on_purpose = {QStringLiteral("numpad_target")}});
}

class TillScreenshots : public TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
        saved_font = app->font();
        app->setFont(startup::application_font());
        QApplication::setLayoutDirection(i18n::get_direction());
        themes::install_theme(*app, QStringLiteral("light"));
        out_dir = QDir(QCoreApplication::applicationDirPath())
                      .absoluteFilePath(QStringLiteral("../shots"));
        QDir().mkpath(out_dir);
    }
    void TearDown() override {
        themes::uninstall_theme(*app);
        app->setFont(saved_font);
        TillTest::TearDown();
    }
    void take(QWidget* w, const QString& name) {
        QApplication::processEvents();
        QTest::qWait(30);  // the cart's columns fit on the next turn
        const QString path = out_dir + u'/' + name + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
        const QStringList tight = squeezed(w);
        EXPECT_TRUE(tight.isEmpty())
            << name.toStdString() << ": " << tight.join(u'|').toStdString();
    }
    // The same cart, customer and discount on a till built in the current language.
    void fill(POSScreen& s) {
        for (const Product& p : products) s.add_to_cart(p);
        s.add_to_cart(products[0]);
        s.add_to_cart(products[0]);
        s.set_customer(salem);
        s.discount_box()->setValue(2);
        s.set_target(4);
    }
    QApplication* app = nullptr;
    QFont saved_font;
    QString out_dir;
    std::vector<Product> products;
    QString salem;
};

TEST_F(TillScreenshots, TwelveLinesInArabicAndEnglish) {
    const char* names[] = {"قهوة عربية بالهيل",  "Green Tea 500g",
                           "جبنة بيضاء طازجة",   "خبز عربي كبير",
                           "Mineral Water 1.5L", "عصير برتقال طبيعي طازج معصور يومياً",
                           "شوكولاتة بالحليب",   "Olive Oil Extra Virgin 1L",
                           "أرز بسمتي هندي",     "معكرونة سباغيتي",
                           "حليب طويل الأجل",    "Dish soap lemon"};
    int i = 0;
    for (const char* name : names) {
        const QString price = QString::number(1.25 + 3.5 * i++, 'f', 3);
        products.push_back(
            make_product({.name = QString::fromUtf8(name), .price = qPrintable(price)}));
    }
    save_setting(QStringLiteral("tax_rate"), QStringLiteral("5"));
    salem = crm::add_customer({.name = QStringLiteral("سالم المبروك")});
    crm::adjust_points(salem, Qty::whole(125));

    fill(till());
    ASSERT_EQ(till().cart().size(), 12);
    take(&till(), QStringLiteral("pos_till_ar"));

    screen.reset();
    i18n::set_language(QStringLiteral("en"));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    fill(till());
    take(&till(), QStringLiteral("pos_till_en"));
}

}  // namespace

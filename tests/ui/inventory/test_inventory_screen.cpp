// The inventory screen driven as a manager would: a 300 000-product
// catalogue opened and searched, the product form's refusals and saves, and
// pictures of both in Arabic and English.

#include "core/db/db.h"
#include "core/i18n/i18n.h"
#include "modules/inventory/inventory.h"
#include "modules/units/units.h"
#include "support/people.h"
#include "ui/barcodes/barcode_dialogs.h"
#include "ui/discounts/discount_rules_dialog.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/inventory/product_dialog.h"
#include "ui/inventory/product_table_model.h"
#include "ui/units/shots.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Each test starts signed in as a manager.
class InventoryScreenTest : public testsupport::PeopleTest {
protected:
    // The manager sign-in happens after the shared setup has run.
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"));
    }
    // Restores the Arabic, right-to-left layout, because the picture test switches to English.
    // Without this, tests that run after it would start in English.
    void TearDown() override {
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }

    // `n` products in one transaction through one prepared statement, with
    // Arabic and Latin names, a barcode each and stock for every tenth.
    static void seed(int n) {
        // Runs all n inserts in one transaction, with each statement prepared once. Each statement
        // is reset after its step so it can be bound again for the next row.
        db::transaction([n](db::Conn& c) {
            // Room for the products' indexes in memory: with the default
            // cache the random uuid keys push pages out to the log and back.
            c.exec_script(QStringLiteral("PRAGMA cache_size = -262144"));
            // One timestamp for every row keeps the loop free of clock calls.
            const QString now = db::now_iso();
            // A single category, given to every third product; the others get a NULL category. For
            // 300 000 products, 100 000 are in it.
            const QString cat = db::new_uuid();
            c.exec(QStringLiteral("INSERT INTO categories (uuid, name, name_ar, created_at)"
                                  " VALUES (?, 'Drinks', 'مشروبات', ?)"),
                   {cat, now});
            // Every product gets the same low-stock alert of 5, which is what the low counts below
            // are measured against.
            db::Stmt p = c.prepare(QStringLiteral(
                "INSERT INTO products (uuid, category_uuid, name, name_ar, barcode, price, cost,"
                " low_stock_alert, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 5, ?, ?)"));
            // Inventory rows all go to one fixed branch uuid, which is written into the statement
            // itself.
            db::Stmt s = c.prepare(QStringLiteral(
                "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
                " VALUES (?, '00000000-0000-0000-0000-000000000001', ?, ?, ?)"));
            // The five words take turns in the Arabic names, so the searches meet varied text.
            const QStringList words{QStringLiteral("شاي"), QStringLiteral("قهوة"),
                                    QStringLiteral("عصير"), QStringLiteral("ماء"),
                                    QStringLiteral("حليب")};
            // The barcode is "62" followed by i padded to 11 digits. For example, i = 12345 gives
            // 6200000012345, which is 13 digits.
            for (int i = 0; i < n; ++i) {
                const QString uuid = db::new_uuid();
                p.bind_all({uuid, i % 3 == 0 ? QVariant(cat) : QVariant(),
                            QStringLiteral("Item %1").arg(i),
                            QStringLiteral("%1 صنف %2").arg(words[i % words.size()]).arg(i),
                            QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')), 2.5, 1.25, now,
                            now});
                p.step();
                p.reset();
                // Only every tenth product gets a stock row. Those with i % 20 == 0 get 3, which
                // is under the alert of 5; the other tenths get 40. For 300 000 products, that is
                // 15 000 at 3 and 15 000 at 40.
                if (i % 10 == 0) {
                    s.bind_all({db::new_uuid(), uuid, i % 20 == 0 ? 3.0 : 40.0, now});
                    s.step();
                    s.reset();
                }
            }
        });
    }

    // Types `text` a key at a time, Arabic included (QTest::keyClicks takes
    // Latin-1 only), so every key changes the text as a person's would.
    static void type(QWidget* box, const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // Polls up to 400 times at 5 ms each, about two seconds, before the assertion fails.
    static void wait_for_figures(InventoryScreen& screen) {
        for (int i = 0; i < 400 && !screen.figures_done(); ++i) QTest::qWait(5);
        ASSERT_TRUE(screen.figures_done());
    }
};

}  // namespace

// Timings are printed, not asserted. The test checks paging, the debounced search and the category
// filter.
TEST_F(InventoryScreenTest, ALargeCatalogueOpensAPageAtATimeAndSearchesAsTyped) {
    constexpr int kProducts = 300000;
    QElapsedTimer seeding;
    seeding.start();
    seed(kProducts);
    std::printf("[inventory] seeded %d products in %lld ms\n", kProducts,
                static_cast<long long>(seeding.elapsed()));
    QElapsedTimer opening;
    opening.start();
    // The timer covers construction up to the window being exposed on screen.
    InventoryScreen screen;
    screen.resize(1280, 720);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const qint64 open_ms = opening.elapsed();
    std::printf("[inventory] opened on %d products in %lld ms\n", kProducts,
                static_cast<long long>(open_ms));

    ProductTableModel* model = screen.products_model();
    // One page, not the catalogue, and more on demand.
    EXPECT_EQ(model->rowCount(), ProductTableModel::PAGE_SIZE);
    EXPECT_TRUE(model->canFetchMore({}));
    // Scrolling to the end makes the view ask for more, and processEvents lets it fetch.
    screen.products_view()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GE(model->rowCount(), 2 * ProductTableModel::PAGE_SIZE);

    QElapsedTimer adding;
    adding.start();
    wait_for_figures(screen);
    std::printf("[inventory] figures added up in %lld ms\n",
                static_cast<long long>(adding.elapsed()));
    EXPECT_EQ(screen.count_label()->text(),
              i18n::tr(QStringLiteral("inv.n_products"), {{QStringLiteral("n"), kProducts}}));
    // Every tenth product has stock; half of those 3 (low), the rest nothing (red).
    EXPECT_EQ(screen.low_label()->text(),
              i18n::tr(QStringLiteral("inv.low_count"),
                       {{QStringLiteral("n"), kProducts - kProducts / 20}}));

    // Typing waits for a pause, then lists what the folded search finds.
    type(screen.search(), QStringLiteral("صنف 12345"));
    // The typed text has not been applied yet: the model still holds the two pages fetched by
    // scrolling.
    EXPECT_EQ(model->rowCount(), 2 * ProductTableModel::PAGE_SIZE);  // not yet
    // Waits past the search delay so the pending search runs.
    QTest::qWait(InventoryScreen::SEARCH_DELAY_MS + 100);
    // Collects the listed names to check the search result set.
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r)
        names << model->data(model->index(r, ProductTableModel::Name)).toString();
    // 12345 and 123450..123459 (all under 300 000), nothing else.
    EXPECT_EQ(names.size(), 11) << names.join(u'|').toStdString();
    for (const QString& n : names) EXPECT_TRUE(n.contains(QStringLiteral("صنف 12345")));

    // A category narrows the list at once.
    screen.search()->clear();
    // Clearing the search is also debounced, so the test waits before it moves to the category.
    QTest::qWait(InventoryScreen::SEARCH_DELAY_MS + 100);
    // Index 1 is the first entry after whatever sits at 0. setCurrentIndex does not emit
    // activated, which is the signal a person's pick emits, so it is emitted here.
    screen.category_filter()->setCurrentIndex(1);
    Q_EMIT screen.category_filter()->activated(1);
    // Only every third product has the category, and each of those must show its Arabic name.
    ASSERT_GT(model->rowCount(), 0);
    for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_EQ(model->data(model->index(r, ProductTableModel::CategoryName)).toString(),
                  QStringLiteral("مشروبات"));
}

// Builds two products through the service rather than SQL, so units and the alert level are set
// the way the form would set them.
TEST_F(InventoryScreenTest, StockCellsShowUnitsAndColourByTheReorderLevel) {
    inventory::NewProduct boxed;
    boxed.name = QStringLiteral("Juice");
    boxed.price = Money::whole(1);
    boxed.opening_stock = Qty::whole(26);
    const QString juice = inventory::add_product(boxed);
    // A base piece and a box of 12 pieces. The 26 pieces show as 26 in the base unit and 26 / 12 =
    // 2 whole boxes.
    units::save_units(
        juice, {{.name = QStringLiteral("قطعة"), .level = 1, .is_base = true},
                {.name = QStringLiteral("علبة"), .level = 2, .qty_in_parent = Qty::whole(12)}});
    inventory::NewProduct edge;
    edge.name = QStringLiteral("At level");
    edge.price = Money::whole(1);
    edge.opening_stock = Qty::whole(5);
    // Stock exactly at its alert of 5, to test the boundary of the reorder level.
    edge.low_stock_alert = 5;
    inventory::add_product(edge);

    InventoryScreen screen;
    ProductTableModel* model = screen.products_model();
    ASSERT_EQ(model->rowCount(), 2);
    // Rows are found by name, so the test does not depend on the model's order.
    QHash<QString, int> row_of;
    for (int r = 0; r < 2; ++r)
        row_of.insert(model->data(model->index(r, ProductTableModel::Name)).toString(), r);
    const auto cell = [&](const char* name, int role) {
        return model->data(
            model->index(row_of.value(QString::fromLatin1(name)), ProductTableModel::Stock), role);
    };
    EXPECT_EQ(cell("Juice", Qt::DisplayRole).toString(), QStringLiteral("26 قطعة | 2 علبة"));
    // A product at its alert level is coloured with the low-stock foreground colour.
    EXPECT_EQ(cell("At level", Qt::ForegroundRole).value<QColor>(),
              QColor(QStringLiteral("#D97706")));
    wait_for_figures(screen);
    // Only "At level" is counted as low; Juice with 26 pieces is not.
    EXPECT_EQ(screen.low_label()->text(),
              i18n::tr(QStringLiteral("inv.low_count"), {{QStringLiteral("n"), 1}}));
}

TEST_F(InventoryScreenTest, TheProductFormRefusesAndSaves) {
    // The seam records message boxes instead of showing them, so the alerts can be counted and
    // read back.
    ui::MessageBoxSeam seam;
    inventory::NewProduct taken;
    taken.name = QStringLiteral("Taken");
    taken.price = Money::whole(1);
    taken.barcode = QStringLiteral("6280000000001");
    inventory::add_product(taken);

    ProductDialog dialog(nullptr);
    dialog.show();
    // Refusals keep the dialog open with what was typed.
    QTest::mouseClick(dialog.save_button(), Qt::LeftButton);
    dialog.name_ar()->setText(QStringLiteral("  "));
    // Spaces only still count as no name: the second name-required alert.
    QTest::mouseClick(dialog.save_button(), Qt::LeftButton);
    type(dialog.name_ar(), QStringLiteral("شاي أخضر"));
    QTest::mouseClick(dialog.save_button(), Qt::LeftButton);  // price 0
    dialog.price()->setValue(4.5);
    dialog.barcode()->setText(QStringLiteral("6280000000001"));
    QTest::mouseClick(dialog.save_button(), Qt::LeftButton);  // the barcode is held
    const auto alerts = seam.shown(QStringLiteral("alert"));
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(alerts[0].message, i18n::tr(QStringLiteral("inv.name_required")));
    EXPECT_EQ(alerts[1].message, i18n::tr(QStringLiteral("inv.name_required")));
    EXPECT_EQ(alerts[2].message, i18n::tr(QStringLiteral("inv.price_required")));
    EXPECT_TRUE(alerts[3].message.contains(QStringLiteral("6280000000001")));
    EXPECT_TRUE(dialog.isVisible());
    // Nothing was saved yet, so the dialog holds no product uuid.
    EXPECT_TRUE(dialog.product_uuid().isEmpty());

    // An empty barcode gets a 13-digit one; the English name takes the Arabic.
    dialog.barcode()->clear();
    // The opening stock can only be set on a new product; the edit dialog hides it.
    dialog.opening_stock()->setValue(7);
    QTest::mouseClick(dialog.save_button(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto saved = inventory::get_product(dialog.product_uuid());
    ASSERT_TRUE(saved);
    // The generated code has the same 13 digits as the seeded ones.
    EXPECT_EQ(saved->barcode.size(), 13);
    EXPECT_EQ(saved->name, QStringLiteral("شاي أخضر"));
    // The 4.5 from the spin box must equal the money parsed from the text "4.5".
    EXPECT_EQ(saved->price, Money::parse(u"4.5").value());
    EXPECT_EQ(inventory::get_stock(saved->uuid), Qty::whole(7));

    // Editing: a picture whose content is not an image is refused.
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("fake.png"));
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A .png name with text inside, to show the check looks at the content and not the extension.
    f.write("not a picture");
    f.close();
    ProductDialog edit(nullptr, saved->uuid);
    EXPECT_EQ(edit.name_ar()->text(), QStringLiteral("شاي أخضر"));
    EXPECT_FALSE(edit.opening_stock()->isVisible());
    edit.choose_image(fake);
    // The refused file is not kept as the chosen image.
    EXPECT_TRUE(edit.chosen_image().isEmpty());
    const QString real = dir.filePath(QStringLiteral("real.png"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(real));
    edit.choose_image(real);
    edit.price()->setValue(5);
    // Calls save() directly; this path accepts the dialog just as the click did.
    edit.save();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    const auto again = inventory::get_product(saved->uuid);
    EXPECT_EQ(again->price, Money::whole(5));
    // The picture is stored under a name made from the product's uuid.
    EXPECT_TRUE(again->image_path.endsWith(saved->uuid + QStringLiteral(".png")));
    EXPECT_TRUE(QFileInfo::exists(again->image_path));
}

// The barcode, label and discount dialogs open from the product's menu and
// the codes for products without one from the toolbar.
TEST_F(InventoryScreenTest, BarcodeAndDiscountDialogsOpenFromTheScreen) {
    ui::MessageBoxSeam seam;
    // The three seeded products all have barcodes, so the row inserted next is the only one
    // without a code. That is why one is expected missing.
    seed(3);
    db::get_connection().exec(
        QStringLiteral("INSERT INTO products (uuid, name, name_ar, price, created_at, updated_at)"
                       " VALUES (?, 'No code', 'بلا باركود', 1, ?, ?)"),
        {db::new_uuid(), db::now_iso(), db::now_iso()});
    InventoryScreen screen;
    screen.resize(1280, 720);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // The three seeded products plus the one without a code.
    ASSERT_GE(screen.products_model()->rowCount(), 4);

    // Each entry of the row's menu opens its dialog on that product; the
    // dialog is looked at while it is up and closed.
    const auto open_from_menu = [&](const char* key, auto check) {
        QMenu menu;
        // Builds the menu for the first row, as a right-click on it would.
        screen.fill_product_menu(menu, 0);
        QAction* entry = nullptr;
        for (QAction* a : menu.actions())
            if (a->text() == i18n::tr(QLatin1String(key))) entry = a;
        ASSERT_NE(entry, nullptr) << key;
        bool seen = false;
        // The zero-delay timer fires inside the event loop the dialog starts when it opens. The
        // check therefore sees the dialog while it is up, and reject() ends that loop so trigger()
        // returns.
        QTimer::singleShot(0, &screen, [&] {
            QWidget* up = QApplication::activeModalWidget();
            seen = up && check(up);
            if (auto* d = qobject_cast<QDialog*>(up)) d->reject();
        });
        // Blocks until the timer's reject() closes the dialog.
        entry->trigger();
        EXPECT_TRUE(seen) << key;
    };
    open_from_menu("inv.ctx_barcode", [](QWidget* up) {
        auto* d = qobject_cast<BarcodeDialog*>(up);
        return d && !d->digits()->text().isEmpty();
    });
    open_from_menu("inv.ctx_discounts",
                   [](QWidget* up) { return qobject_cast<DiscountRulesDialog*>(up) != nullptr; });

    QPushButton* bulk = nullptr;
    // The toolbar button is found by its translated text.
    for (auto* b : screen.findChildren<QPushButton*>())
        if (b->text() == i18n::tr(QStringLiteral("inv.bulk_barcodes"))) bulk = b;
    ASSERT_NE(bulk, nullptr);
    int missing = -1;
    // Same pattern for the bulk dialog: read the count, generate the codes, then close.
    QTimer::singleShot(0, &screen, [&] {
        if (auto* d = qobject_cast<BulkBarcodeDialog*>(QApplication::activeModalWidget())) {
            missing = d->missing();
            d->generate();
            d->reject();
        }
    });
    QTest::mouseClick(bulk, Qt::LeftButton);
    EXPECT_EQ(missing, 1);
    // After generate() no product is left with a null or empty barcode.
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT count(*) FROM products WHERE barcode IS NULL"
                                         " OR barcode = ''"))
                  .toInt(),
              0);
    // Neither the dialogs nor the generation raised an alert.
    EXPECT_TRUE(seam.shown(QStringLiteral("alert")).empty());
}

TEST_F(InventoryScreenTest, PicturesInArabicAndEnglish) {
    seed(500);
    unitshots::Camera camera;
    // A new screen and dialog are built after each language switch, so their texts are in that
    // language.
    for (const char* language : {"ar", "en"}) {
        unitshots::Camera::language(language);
        InventoryScreen screen;
        // Waits for the figures so the counts in the picture are final.
        wait_for_figures(screen);
        camera.take(screen, QStringLiteral("inventory_products_%1").arg(QLatin1String(language)),
                    QSize(1280, 720));
        ProductDialog dialog(nullptr);
        camera.take(dialog,
                    QStringLiteral("inventory_product_dialog_%1").arg(QLatin1String(language)),
                    QSize(620, 760));
    }
}

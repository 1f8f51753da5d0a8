// The import wizard and the export dialog driven as a user would, and their
// pictures in Arabic and English.

#include "app/startup.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/i18n/i18n.h"
#include "modules/inventory/inventory.h"
#include "modules/spreadsheet/catalogue_sheet.h"
#include "modules/spreadsheet/xlsx_writer.h"
#include "support/people.h"
#include "ui/spreadsheet/background.h"
#include "ui/spreadsheet/export_dialog.h"
#include "ui/spreadsheet/import_wizard.h"
#include "ui/spreadsheet/results_model.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The main branch id as a QString, used both to log in and to read stock on that branch after an
// import.
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

// Writes each row to a new workbook with zero-based row and column numbers, so the first list is
// the header row. Only a QVariant of type Double is written as a number; a null QVariant leaves
// its cell empty, and anything else is written as text. For example, 40.0 lands as the number 40,
// while an int 40 would land as the text "40" because its type is Int, not Double.
void write_rows(const QString& path, const QList<QVariantList>& rows) {
    spreadsheet::XlsxWriter out(path, QStringLiteral("Sheet1"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            if (v.typeId() == QMetaType::Double)
                out.write_number(r, c, v.toDouble());
            else if (!v.isNull())
                out.write_text(r, c, v.toString());
        }
    // The wizard reads this file later in the test, so every cell is written before the writer is
    // closed.
    out.close();
}

// Sets the interface language and copies its text direction onto the application, so widgets built
// afterwards are laid out right to left for "ar" and left to right for "en".
void language(const char* code) {
    i18n::set_language(QString::fromLatin1(code));
    QApplication::setLayoutDirection(i18n::get_direction());
}

// The program's font and light theme while pictures are taken into
// build/dev/shots/ for a person to look at.
class Camera {
public:
    // Keeps the current application font so the destructor can put it back. The pictures go to a
    // "shots" folder beside the executable's folder, and mkpath creates it when it is missing.
    Camera() : app_(qobject_cast<QApplication*>(QCoreApplication::instance())) {
        saved_font_ = app_->font();
        app_->setFont(startup::application_font());
        themes::install_theme(*app_, QStringLiteral("light"));
        dir_ = QDir(QCoreApplication::applicationDirPath())
                   .absoluteFilePath(QStringLiteral("../shots"));
        QDir().mkpath(dir_);
    }
    // Undoes the constructor in reverse order and leaves the interface in Arabic, the language
    // SetUp gives every test.
    ~Camera() {
        themes::uninstall_theme(*app_);
        app_->setFont(saved_font_);
        language("ar");
    }
    // An invalid default size keeps the widget's current size. After the window is exposed,
    // pending events are processed and 30 ms pass so that layout and painting have settled before
    // the grab. A failed save is reported together with the file path.
    void take(QWidget& w, const QString& name, QSize size = QSize()) {
        if (size.isValid()) w.resize(size);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        QTest::qWait(30);
        const QString path = dir_ + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    }

private:
    QApplication* app_;
    QFont saved_font_;
    QString dir_;
};

// Counts every row of the products table, with no filter on is_deleted, so soft-deleted products
// are counted too.
qint64 products() {
    return db::get_connection()
        .scalar(QStringLiteral("SELECT count(*) FROM products"))
        .toLongLong();
}

class SpreadsheetUiTest : public testsupport::PeopleTest {
protected:
    // Each test starts as a manager on the main branch, with an Arabic interface and a fresh
    // stock.xlsx in the temporary folder.
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"), kMain);
        language("ar");
        path = dir.filePath(QStringLiteral("stock.xlsx"));
        // One header row and four data rows. A-1 and A-2 are complete; A-3 has no name, cost or
        // quantity; A-4 has text where the sale price should be. The data rows therefore sit on
        // spreadsheet rows 2 to 5.
        write_rows(path, {{"الرمز", "اسم المنتج", "سعر البيع", "سعر التكلفة", "الكمية", "الباركود"},
                          {"A-1", "شاي أخضر", 2.5, 1.2, 40.0, "6281000000016"},
                          {"A-2", "قهوة عربية", 7.0, 4.0, 12.0, "6281000000023"},
                          {"A-3", QVariant(), 1.0, QVariant(), QVariant(), "6281000000030"},
                          {"A-4", "سكر", "غير معروف", QVariant(), QVariant(), "6281000000047"}});
    }
    // The temporary folder and everything written into it are removed when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString path;
    // The tests read the alerts recorded here by kind ("alert") and check their messages.
    ui::MessageBoxSeam boxes;
    // files.answer() sets the path that the next file choice returns, and suggested() lists the
    // file names that were offered.
    spreadsheet_ui::FileChoiceSeam files;
};

TEST_F(SpreadsheetUiTest, WizardReadsGuessesImportsAndShowsEveryRow) {
    ImportWizardDialog w;
    w.show();
    // Next without a file says so and stays.
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    // Exactly one alert is shown, and the step index stays at 0, the file step.
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("alert"))[0].message, i18n::tr("impexp.choose_first"));
    EXPECT_EQ(w.step(), 0);

    // The answer is queued before the click, so the choose button receives this path instead of
    // opening a real dialog.
    files.answer(path);
    QTest::mouseClick(w.choose_button(), Qt::LeftButton);
    EXPECT_TRUE(w.file_label()->text().startsWith(QStringLiteral("✓ ")));
    EXPECT_TRUE(w.file_label()->text().contains(QStringLiteral("stock.xlsx")));
    // The "4" matches the four data rows below the header.
    EXPECT_TRUE(w.file_label()->text().contains(QStringLiteral("4")));
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    EXPECT_EQ(w.step(), 1);

    // The Arabic headers are guessed in the Arabic interface.
    EXPECT_EQ(w.field_choice(QStringLiteral("name_ar"))->currentText(),
              QStringLiteral("اسم المنتج"));
    EXPECT_EQ(w.field_choice(QStringLiteral("price"))->currentText(), QStringLiteral("سعر البيع"));
    EXPECT_EQ(w.field_choice(QStringLiteral("cost"))->currentText(), QStringLiteral("سعر التكلفة"));
    EXPECT_EQ(w.field_choice(QStringLiteral("stock"))->currentText(), QStringLiteral("الكمية"));
    EXPECT_EQ(w.field_choice(QStringLiteral("barcode"))->currentText(), QStringLiteral("الباركود"));
    EXPECT_EQ(w.field_choice(QStringLiteral("sku"))->currentText(), QStringLiteral("الرمز"));
    // No header resembles a base unit, so the choice stays at index 0, the unmapped entry.
    EXPECT_EQ(w.field_choice(QStringLiteral("base_unit"))->currentIndex(), 0);
    // The preview holds the data rows only; column 1 of the first row holds the name of A-1.
    EXPECT_EQ(w.preview_table()->rowCount(), 4);
    EXPECT_EQ(w.preview_table()->item(0, 1)->text(), QStringLiteral("شاي أخضر"));
    EXPECT_TRUE(w.update_existing()->isChecked());

    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    EXPECT_EQ(w.step(), 2);
    // The results are read right after the click, so the import has finished before the click
    // returns.
    QTest::mouseClick(w.start_button(), Qt::LeftButton);
    ImportResultsModel* results = w.results_table()->results();
    // There is one result row for each data row, including the ones that were refused.
    ASSERT_EQ(results->rowCount(), 4);
    EXPECT_EQ(results->index(0, ImportResultsModel::Status).data().toString(),
              i18n::tr("impexp.new"));
    // Index 2 is A-3, which has no name, so its product column shows a dash.
    EXPECT_EQ(results->index(2, ImportResultsModel::Product).data().toString(),
              QStringLiteral("—"));
    // Index 3 is A-4, whose price is text; its status is drawn in red.
    EXPECT_EQ(results->index(3, ImportResultsModel::Status)
                  .data(Qt::ForegroundRole)
                  .value<QBrush>()
                  .color(),
              QColor(QStringLiteral("#DC2626")));
    // The Row column gives the spreadsheet row: data index 3, plus 1 for the header, plus 1 for
    // counting from one, gives 5.
    EXPECT_EQ(results->index(3, ImportResultsModel::Row).data().toInt(), 5);
    EXPECT_TRUE(w.summary_label()->text().startsWith(QStringLiteral("✅  ")));
    // Only A-1 and A-2 become products; A-3 and A-4 do not.
    EXPECT_EQ(products(), 2);
    EXPECT_TRUE(w.imported());
    // The quantity column, 40.0 for A-1, becomes its stock on the main branch.
    EXPECT_EQ(inventory::get_stock(
                  inventory::get_product_by_barcode(QStringLiteral("6281000000016"))->uuid, kMain),
              Qty::whole(40));

    EXPECT_EQ(w.next_button()->text(), i18n::tr("impexp.finish"));
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(SpreadsheetUiTest, WizardRefusalsAreShownAndTheWizardStays) {
    ImportWizardDialog w;
    w.show();
    // The file starts with the zip signature but is not a real workbook, so it fails only once it
    // is opened as a workbook.
    const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not really a workbook");
    f.close();
    files.answer(broken);
    QTest::mouseClick(w.choose_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_TRUE(boxes.shown(QStringLiteral("alert"))[0].message.startsWith(
        QStringLiteral("تعذّر فتح الملف")));
    EXPECT_EQ(w.step(), 0);

    files.answer(path);
    QTest::mouseClick(w.choose_button(), Qt::LeftButton);
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    // Index 0 is the unmapped entry, so the required price field is left without a column.
    w.field_choice(QStringLiteral("price"))->setCurrentIndex(0);  // unmapped
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    QTest::mouseClick(w.start_button(), Qt::LeftButton);
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).back().message,
              i18n::tr("impexp.required_fields"));
    // The refusal sends the wizard back from the import step (2) to the mapping step (1), and
    // nothing is written.
    EXPECT_EQ(w.step(), 1);
    EXPECT_EQ(products(), 0);

    // A cashier reaching the wizard is refused by the service.
    testsupport::login_as(QStringLiteral("cashier"), kMain);
    // Price is mapped to a column again, so the refusal that follows comes from the cashier's role
    // and not from a missing field.
    w.field_choice(QStringLiteral("price"))->setCurrentIndex(3);
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    QTest::mouseClick(w.start_button(), Qt::LeftButton);
    EXPECT_TRUE(
        boxes.shown(QStringLiteral("alert")).back().message.contains(QStringLiteral("manager")));
    EXPECT_EQ(products(), 0);
    EXPECT_FALSE(w.imported());
}

TEST_F(SpreadsheetUiTest, ExportDialogWritesTheCatalogueAndTheTemplate) {
    inventory::add_product({.name = QStringLiteral("Tea"), .price = Money::whole(2)});
    ExportDialog d;
    d.show();
    // The "out" folder does not exist beforehand, so this passes only if the export creates it.
    const QString out = dir.filePath(QStringLiteral("out/products.xlsx"));
    files.answer(out);
    QTest::mouseClick(d.export_button(), Qt::LeftButton);
    // The save choice was offered the translated export file name.
    EXPECT_EQ(files.suggested().back(), i18n::tr("impexp.export_filename"));
    EXPECT_TRUE(d.result_label()->text().startsWith(QStringLiteral("✅  ")));
    EXPECT_TRUE(d.result_label()->text().contains(out));
    // The catalogue holds the single product added above, so the written workbook has one data
    // row.
    EXPECT_EQ(spreadsheet::read_excel_preview(out).total_rows, 1);

    const QString tpl = dir.filePath(QStringLiteral("template.xlsx"));
    files.answer(tpl);
    QTest::mouseClick(d.template_button(), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(tpl));
    EXPECT_TRUE(d.result_label()->text().contains(tpl));

    // No answer is queued any more, and the label still names the template, so nothing new was
    // written or reported.
    QTest::mouseClick(d.export_button(),
                      Qt::LeftButton);  // the save dialog closed: nothing happens
    EXPECT_TRUE(d.result_label()->text().contains(tpl));
}

TEST_F(SpreadsheetUiTest, Screenshots) {
    Camera camera;
    // Each language gets its own wizard and dialog, built after language() so that they take its
    // text and direction.
    for (const char* lang : {"ar", "en"}) {
        language(lang);
        const QString l = QString::fromLatin1(lang);
        ImportWizardDialog w;
        // The answer is queued again on each pass, because the previous pass used up its answer.
        files.answer(path);
        QTest::mouseClick(w.choose_button(), Qt::LeftButton);
        camera.take(w, QStringLiteral("import_file_") + l, QSize(900, 620));
        QTest::mouseClick(w.next_button(), Qt::LeftButton);
        // The Arabic headers are not guessed in English: chosen by hand.
        for (const char* field : {"name_ar", "price", "cost", "stock", "barcode"}) {
            QComboBox* box = w.field_choice(QString::fromLatin1(field));
            // The field is compared through QByteArray because == on two const char* would compare
            // pointers, not text. Every field that is not listed explicitly, which here is only
            // barcode, falls through to the last header. The sku and base_unit fields are left
            // unchanged.
            const char* header = field == QByteArray("name_ar") ? "اسم المنتج"
                                 : field == QByteArray("price") ? "سعر البيع"
                                 : field == QByteArray("cost")  ? "سعر التكلفة"
                                 : field == QByteArray("stock") ? "الكمية"
                                                                : "الباركود";
            // findText looks the header up by its text, so the choice does not depend on where it
            // sits in the list.
            box->setCurrentIndex(box->findText(QString::fromUtf8(header)));
        }
        camera.take(w, QStringLiteral("import_mapping_") + l, QSize(900, 620));
        QTest::mouseClick(w.next_button(), Qt::LeftButton);
        QTest::mouseClick(w.start_button(), Qt::LeftButton);
        camera.take(w, QStringLiteral("import_results_") + l, QSize(900, 620));
        w.hide();
        // The first pass's products are soft-deleted and their barcodes cleared, so the second
        // pass imports the same rows again instead of meeting the products from the Arabic pass.
        db::get_connection().exec(
            QStringLiteral("UPDATE products SET is_deleted = 1, barcode = NULL"));

        ExportDialog d;
        files.answer(dir.filePath(QStringLiteral("shot.xlsx")));
        // The export runs before the picture, so the dialog is shown with its result line filled
        // in.
        QTest::mouseClick(d.export_button(), Qt::LeftButton);
        camera.take(d, QStringLiteral("export_dialog_") + l);
    }
}

}  // namespace

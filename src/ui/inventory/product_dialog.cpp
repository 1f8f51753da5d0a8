/*
 * Builds a modal form that either adds a new product or edits a stored one through the inventory
 * catalogue service. The constructor lays out every field inside a scroll area and wires the
 * buttons; for a non-empty uuid it calls load to fill the fields from the stored product. save
 * checks the Arabic name and the price, then calls update_product for a known uuid or add_product
 * for an empty one, then sets weighed selling and stores any chosen picture. choose_image and
 * show_preview keep image_ and the preview label in step. Service errors are shown in an alert and
 * the dialog stays open with what was typed.
 */
#include "ui/inventory/product_dialog.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "modules/inventory/categories.h"
#include "modules/inventory/product_images.h"
#include "modules/inventory/products.h"
#include "modules/inventory/stock.h"
#include "modules/scale/scale.h"
#include "ui/pos/error_text.h"
#include "ui/units/units_dialog.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using pos_ui::error_text;

// Looks up the translation of a key handed over as a Latin-1 C string.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Shared by price and cost: 0 to 9 999 999 with three decimals and the translated currency word as
// suffix; save turns the value into Money with from_double.
QDoubleSpinBox* money_field(QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, 9999999);
    box->setDecimals(3);
    box->setSuffix(QLatin1Char(' ') + t(i18n::tr_key("common.currency")));
    box->setMinimumHeight(36);
    return box;
}

// Used both by the date editors and for the date strings that save stores and that load parses
// back.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The preview label: a click shows the picture large in a window of its own.
class PreviewLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Path of the full-size picture; empty means there is no picture, and a click then does
    // nothing.
    QString file;

protected:
    // The base class handles the press first. Each click then opens a new top-level label with no
    // parent that deletes itself when closed, showing the picture scaled to fit 450×450 with its
    // aspect ratio kept.
    void mousePressEvent(QMouseEvent* event) override {
        QLabel::mousePressEvent(event);
        if (file.isEmpty()) return;
        auto* big = new QLabel;
        big->setAttribute(Qt::WA_DeleteOnClose);
        big->setWindowTitle(QFileInfo(file).fileName());
        big->setPixmap(
            QPixmap(file).scaled(450, 450, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        big->setAlignment(Qt::AlignCenter);
        big->setMinimumSize(450, 450);
        big->show();
    }
};

}  // namespace

ProductDialog::ProductDialog(QWidget* parent, const QString& product_uuid)
    : QDialog(parent), uuid_(product_uuid) {
    setWindowTitle(
        t(uuid_.isEmpty() ? i18n::tr_key("inv.new_product") : i18n::tr_key("inv.edit_product")));
    setLayoutDirection(i18n::get_direction());
    setMinimumSize(560, 600);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QFormLayout(body);
    form->setSpacing(10);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    name_ar_ = new QLineEdit(body);
    name_ar_->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.name_ar")), name_ar_);
    name_en_ = new QLineEdit(body);
    name_en_->setPlaceholderText(QStringLiteral("Product name in English"));
    name_en_->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.name_en")), name_en_);

    auto* code_row = new QHBoxLayout;
    barcode_ = new QLineEdit(body);
    barcode_->setPlaceholderText(t(i18n::tr_key("inv.leave_blank_auto")));
    barcode_->setMinimumHeight(36);
    generate_ = new QPushButton(t(i18n::tr_key("inv.generate")), body);
    generate_->setObjectName(QStringLiteral("secondary_btn"));
    generate_->setMinimumHeight(36);
    code_row->addWidget(barcode_, 1);
    code_row->addWidget(generate_);
    form->addRow(t(i18n::tr_key("common.barcode")), code_row);
    sku_ = new QLineEdit(body);
    sku_->setPlaceholderText(QStringLiteral("SKU-001"));
    sku_->setMinimumHeight(36);
    form->addRow(QStringLiteral("SKU"), sku_);

    price_ = money_field(body);
    form->addRow(t(i18n::tr_key("common.price")), price_);
    cost_ = money_field(body);
    form->addRow(t(i18n::tr_key("common.cost")), cost_);

    category_ = new QComboBox(body);
    category_->setMinimumHeight(36);
    // The first entry carries an empty string as its data, so saving with it selected stores an
    // empty category uuid; load also falls back to it.
    category_->addItem(t(i18n::tr_key("inv.no_category")), QString());
    // If the categories cannot be listed, the failure is shown and the dialog still opens with
    // only the no-category entry.
    try {
        // Shows the Arabic name when there is one, else the other name; the category uuid is the
        // item data that save reads back.
        for (const Category& c : inventory::list_categories())
            category_->addItem(c.name_ar.isEmpty() ? c.name : c.name_ar, c.uuid);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
    }
    form->addRow(t(i18n::tr_key("inv.category")), category_);

    auto* unit_row = new QHBoxLayout;
    unit_ = new QComboBox(body);
    // Editable, so any unit can be typed; save trims it and uses the translated word for piece
    // when it is blank.
    unit_->setEditable(true);
    unit_->setMinimumHeight(36);
    for (const char* key :
         {i18n::tr_key("common.piece"), i18n::tr_key("inv.unit_kg"), i18n::tr_key("inv.unit_litre"),
          i18n::tr_key("inv.unit_metre"), i18n::tr_key("inv.unit_box"),
          i18n::tr_key("inv.unit_bag"), i18n::tr_key("inv.unit_carton")})
        unit_->addItem(t(key));
    unit_->setCurrentIndex(0);
    auto* units_btn = new QPushButton(t(i18n::tr_key("inv.manage_multi_units")), body);
    units_btn->setObjectName(QStringLiteral("secondary_btn"));
    units_btn->setMinimumHeight(36);
    unit_row->addWidget(unit_, 1);
    unit_row->addWidget(units_btn);
    form->addRow(t(i18n::tr_key("inv.sell_unit")), unit_row);

    // Whole pieces from 0 to 999 999. Only a new product uses it; load and a successful add hide
    // it together with its label.
    opening_ = new QSpinBox(body);
    opening_->setRange(0, 999999);
    opening_->setSuffix(QLatin1Char(' ') + t(i18n::tr_key("common.piece")));
    opening_->setMinimumHeight(36);
    opening_label_ = new QLabel(t(i18n::tr_key("inv.opening_stock")), body);
    form->addRow(opening_label_, opening_);
    reorder_ = new QSpinBox(body);
    reorder_->setRange(0, 9999);
    // Default reorder level for a new product; load overwrites it with the stored one.
    reorder_->setValue(12);
    reorder_->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.reorder_level")), reorder_);

    // If the scale check throws, weighed selling counts as off: weighed_ stays null, and load and
    // save both skip it.
    bool weighing = false;
    try {
        weighing = scale::enabled();
    } catch (const std::exception&) {
    }
    if (weighing) {
        weighed_ = new QCheckBox(t(i18n::tr_key("inv.sell_by_weight")), body);
        form->addRow(QString(), weighed_);
    }
    track_expiry_ = new QCheckBox(t(i18n::tr_key("inv.track_expiry")), body);
    form->addRow(QString(), track_expiry_);
    // Production date defaults to today and expiry to a year later; both stay disabled until
    // expiry tracking is ticked.
    production_ = new QDateEdit(clock_::today_local(), body);
    production_->setDisplayFormat(kDateFormat);
    production_->setCalendarPopup(true);
    production_->setEnabled(false);
    production_->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.production_date")), production_);
    expiry_ = new QDateEdit(clock_::today_local().addYears(1), body);
    expiry_->setDisplayFormat(kDateFormat);
    expiry_->setCalendarPopup(true);
    expiry_->setEnabled(false);
    expiry_->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.expiry_date")), expiry_);

    auto* image_row = new QHBoxLayout;
    // Kept as a plain QLabel pointer; show_preview casts it back to PreviewLabel, which holds only
    // because it is created as one here.
    auto* preview = new PreviewLabel(body);
    preview_ = preview;
    preview_->setObjectName(QStringLiteral("product_image"));
    preview_->setFixedSize(120, 120);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet(QStringLiteral("border:1px dashed #94A3B8; border-radius:8px;"));
    auto* image_buttons = new QVBoxLayout;
    auto* upload = new QPushButton(t(i18n::tr_key("inv.upload_image")), body);
    auto* camera = new QPushButton(t(i18n::tr_key("inv.take_photo")), body);
    auto* remove = new QPushButton(t(i18n::tr_key("inv.remove_image")), body);
    for (QPushButton* b : {upload, camera, remove}) {
        b->setObjectName(QStringLiteral("secondary_btn"));
        // The scrolled form is squeezed to its minimum, so never set it lower.
        ui::floor_height(b, 36);
        image_buttons->addWidget(b);
    }
    image_row->addWidget(preview_);
    image_row->addLayout(image_buttons);
    image_row->addStretch(1);
    form->addRow(t(i18n::tr_key("inv.image")), image_row);

    notes_ = new QTextEdit(body);
    notes_->setFixedHeight(60);
    form->addRow(t(i18n::tr_key("inv.notes")), notes_);

    auto* buttons = new QDialogButtonBox(this);
    // Save is wired to the button's clicked signal, not to the box's accepted signal, so the
    // dialog closes only when save() itself calls accept.
    save_ = buttons->addButton(t(i18n::tr_key("common.save")), QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("btn_primary"));
    QPushButton* cancel =
        buttons->addButton(t(i18n::tr_key("common.cancel")), QDialogButtonBox::RejectRole);
    for (QPushButton* b : {save_, cancel}) b->setMinimumHeight(36);
    outer->addWidget(buttons);

    connect(save_, &QPushButton::clicked, this, &ProductDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only enables or disables the date editors; save sends empty date strings whenever the box is
    // unticked.
    connect(track_expiry_, &QCheckBox::toggled, this, [this](bool on) {
        production_->setEnabled(on);
        expiry_->setEnabled(on);
    });
    // Enter in the barcode field moves on to the price and selects its text, so the next keys
    // replace the old value.
    connect(barcode_, &QLineEdit::returnPressed, this, [this] {
        price_->setFocus();
        price_->selectAll();
    });
    connect(generate_, &QPushButton::clicked, this, [this] {
        try {
            barcode_->setText(inventory::suggest_store_barcode());
        } catch (const std::exception& e) {
            ui::alert(this, error_text(e));
        }
    });
    // Units hang on a stored product, so a product not yet added is refused with a hint. The units
    // dialog gets the name and price as currently typed and the product's current stock.
    connect(units_btn, &QPushButton::clicked, this, [this] {
        if (uuid_.isEmpty()) {
            ui::info(this, t(i18n::tr_key("inv.save_first_hint")));
            return;
        }
        try {
            UnitsDialog d(this, uuid_, name_ar_->text().trimmed(),
                          Money::from_double(price_->value()), inventory::get_stock(uuid_));
            d.exec();
        } catch (const std::exception& e) {
            ui::alert(this, error_text(e));
        }
    });
    // An empty path means the file dialog was cancelled; choose_image checks anything else before
    // taking it.
    connect(upload, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, t(i18n::tr_key("inv.upload_image")), QString(),
            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
        if (!path.isEmpty()) choose_image(path);
    });
    // The program is built without a camera facility: say so instead.
    connect(camera, &QPushButton::clicked, this,
            [this] { ui::info(this, t(i18n::tr_key("inv.camera_missing"))); });
    // Clears the chosen picture and the preview. Because save stores a picture only when image_ is
    // set, this dialog then leaves the stored picture file as it is.
    connect(remove, &QPushButton::clicked, this, [this] {
        image_.clear();
        show_preview(QString());
    });

    // Fields are filled only for an existing product; a new one keeps the defaults set above.
    if (!uuid_.isEmpty()) load();
    name_ar_->setFocus();
}

// If the fetch throws, the error is shown and the fields keep their defaults. An empty result
// leaves them the same way, with no message.
void ProductDialog::load() {
    std::optional<Product> p;
    try {
        p = inventory::get_product(uuid_);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    if (!p) return;
    name_ar_->setText(p->name_ar);
    name_en_->setText(p->name);
    barcode_->setText(p->barcode);
    sku_->setText(p->sku);
    price_->setValue(p->price.to_double());
    cost_->setValue(p->cost.to_double());
    // findData gives -1 when the stored category is not in the list, for instance one that could
    // not be listed, and the no-category entry at index 0 is used then.
    const int cat = category_->findData(p->category_uuid);
    category_->setCurrentIndex(cat >= 0 ? cat : 0);
    // On an editable combo this shows the stored unit even when it is not among the preset ones.
    unit_->setCurrentText(p->base_unit);
    // Opening stock is only given when a product is added, so it is hidden when an existing one is
    // edited.
    opening_->hide();
    opening_label_->hide();
    reorder_->setValue(p->low_stock_alert);
    if (weighed_) weighed_->setChecked(p->sell_by_weight);
    if (p->track_expiry) {
        track_expiry_->setChecked(true);
        // left(10) keeps only the date part of the stored value. A date that does not parse leaves
        // that editor on its default.
        const QDate made = QDate::fromString(p->production_date.left(10), kDateFormat);
        const QDate ends = QDate::fromString(p->expiry_date.left(10), kDateFormat);
        if (made.isValid()) production_->setDate(made);
        if (ends.isValid()) expiry_->setDate(ends);
    }
    // A stored picture whose file is gone is not shown; the stored path stays.
    show_preview(inventory::product_image_file(p->image_path));
}

// Refuses a file that is not a picture and keeps the previous choice, so image_ only ever holds a
// path that passed the check.
void ProductDialog::choose_image(const QString& path) {
    if (!inventory::is_product_picture(path)) {
        ui::alert(this, t(i18n::tr_key("inv.not_a_picture")));
        return;
    }
    image_ = path;
    show_preview(path);
}

// Hands the path to the label for the click-to-enlarge window. An empty path clears the pixmap and
// shows a placeholder glyph instead.
void ProductDialog::show_preview(const QString& file) {
    static_cast<PreviewLabel*>(preview_)->file = file;
    if (file.isEmpty()) {
        preview_->setPixmap(QPixmap());
        preview_->setText(QStringLiteral("🖼"));
        return;
    }
    preview_->setPixmap(
        QPixmap(file).scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Checks happen before any service call, so a refused name or price changes nothing in the
// catalogue.
void ProductDialog::save() {
    const QString name_ar = name_ar_->text().trimmed();
    if (name_ar.isEmpty()) {
        ui::alert(this, t(i18n::tr_key("inv.name_required")));
        return;
    }
    const Money price = Money::from_double(price_->value());
    // The price must be above zero; for example 0.000 is refused with a message.
    if (price <= Money()) {
        ui::alert(this, t(i18n::tr_key("inv.price_required")));
        return;
    }
    QString name = name_en_->text().trimmed();
    // A blank English name falls back to the Arabic one, so both names are always sent filled in.
    if (name.isEmpty()) name = name_ar;
    QString unit = unit_->currentText().trimmed();
    if (unit.isEmpty()) unit = t(i18n::tr_key("common.piece"));
    const bool tracked = track_expiry_->isChecked();
    // Dates are sent only while expiry is tracked; otherwise both are empty strings.
    const QString made = tracked ? production_->date().toString(kDateFormat) : QString();
    const QString ends = tracked ? expiry_->date().toString(kDateFormat) : QString();
    const Money cost = Money::from_double(cost_->value());
    const QString category = category_->currentData().toString();
    try {
        // For an existing product the opening stock is not sent, and weighed selling is written
        // after the product fields.
        if (!uuid_.isEmpty()) {
            inventory::update_product(uuid_, {.name = name,
                                              .price = price,
                                              .cost = cost,
                                              .name_ar = name_ar,
                                              .barcode = barcode_->text().trimmed(),
                                              .sku = sku_->text().trimmed(),
                                              .category_uuid = category,
                                              .low_stock_alert = reorder_->value(),
                                              .production_date = made,
                                              .expiry_date = ends,
                                              .track_expiry = tracked,
                                              .base_unit = unit});
            if (weighed_) scale::set_weighed(uuid_, weighed_->isChecked());
        } else {
            inventory::NewProduct p;
            p.name = name;
            p.name_ar = name_ar;
            p.price = price;
            p.cost = cost;
            p.barcode = barcode_->text().trimmed();
            p.generate_barcode = true;  // every product made here has a barcode
            p.sku = sku_->text().trimmed();
            p.category_uuid = category;
            // The spin box holds whole pieces, so the opening stock is built as a whole quantity.
            p.opening_stock = Qty::whole(opening_->value());
            p.low_stock_alert = reorder_->value();
            p.production_date = made;
            p.expiry_date = ends;
            p.track_expiry = tracked;
            p.base_unit = unit;
            // add_product returns the new product's uuid. Storing it in uuid_ makes any later save
            // in this dialog an update, and lets the picture step below store its image.
            uuid_ = inventory::add_product(p);
            // From here the product exists: a failure below leaves it saved,
            // so the dialog edits it from now on instead of adding it again.
            setWindowTitle(t(i18n::tr_key("inv.edit_product")));
            opening_->hide();
            opening_label_->hide();
            // For a new product, weighed selling is written only when the box is ticked.
            if (weighed_ && weighed_->isChecked()) scale::set_weighed(uuid_, true);
        }
        // The picture is stored after the product exists because storing it needs the uuid. image_
        // is cleared only once storing succeeds, so a failed store is tried again by the next
        // save.
        if (!image_.isEmpty()) {
            inventory::store_product_image(uuid_, image_);
            image_.clear();
        }
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    // Reached only when every step above succeeded.
    accept();
}

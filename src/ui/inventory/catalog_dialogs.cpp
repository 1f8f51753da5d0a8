/*
 * Builds two form dialogs for the inventory screen: one adds or edits a category, the other adds a
 * supplier. Both put a Save and Cancel box under a form. Cancel rejects, while Save runs the
 * dialog's save, which validates, calls the inventory service and accepts only on success; a
 * refusal shows an alert and keeps the dialog open. The category form keeps its chosen color in
 * color_value_ and its chosen picture path in image_, and copies the picture into the images
 * folder only when saving.
 */
#include "ui/inventory/catalog_dialogs.h"

#include "core/config.h"
#include "core/i18n/i18n.h"
#include "modules/inventory/categories.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using pos_ui::error_text;

// Translates a Latin-1 key.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Only Cancel is wired here. Save is returned for the caller to connect to its own save, since
// AcceptRole alone is not connected to accept and so does not close the dialog.
QPushButton* add_buttons(QDialog* dialog, QVBoxLayout* column) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* save =
        buttons->addButton(t(i18n::tr_key("common.save")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btn_primary"));
    QPushButton* cancel =
        buttons->addButton(t(i18n::tr_key("common.cancel")), QDialogButtonBox::RejectRole);
    for (QPushButton* b : {save, cancel}) b->setMinimumHeight(36);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(buttons);
    return save;
}

QLineEdit* line(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMinimumHeight(36);
    return edit;
}

// Twenty-nine emoji and a nullptr end marker, thirty entries in all, one for each of the thirty
// buttons the category grid builds.
const char* const kEmoji[] = {
    "🍎",    "🥖",   "🥛", "🧃",    "☕",    "🍬",       "🧀", "🥩", "🐟",    "🥦",
    "🧴", "🧼",   "🧻", "💊",       "📱",    "🔌",       "🔧",    "👕",    "👟",    "🧸",
    "📚",    "✏️", "🎁",    "🍽️", "🧊", "🌶️", "🍚",    "🫒", "🛒", nullptr};
// The ten color presets, shown as round buttons beside the color field.
const char* const kColors[] = {"#3B6FE8", "#059669", "#D97706", "#DC2626", "#7C3AED",
                               "#0EA5E9", "#F472B6", "#FBBF24", "#64748B", "#10B981"};

// A file name made from user text: every character that cannot stand in a
// file name (path separators included) becomes "_", so it stays in its folder.
QString safe_file_stem(const QString& text) {
    QString out;
    // For example, " a/b.c " trims to a/b.c and becomes a_b_c. Text that trims to nothing gives
    // category.
    for (const QChar ch : text.trimmed()) {
        const bool bad = ch.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(ch) ||
                         ch == QLatin1Char('.');
        out += bad ? QLatin1Char('_') : ch;
    }
    return out.isEmpty() ? QStringLiteral("category") : out;
}

}  // namespace

CategoryDialog::CategoryDialog(QWidget* parent, const QString& category_uuid)
    : QDialog(parent), uuid_(category_uuid) {
    setWindowTitle(t(uuid_.isEmpty() ? i18n::tr_key("inv.new_category")
                                     : i18n::tr_key("inv.edit_category_title")));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    name_ar_ = line(this);
    form->addRow(t(i18n::tr_key("inv.name_ar")), name_ar_);
    name_en_ = line(this);
    form->addRow(t(i18n::tr_key("inv.name_en")), name_en_);
    emoji_ = line(this);
    form->addRow(t(i18n::tr_key("inv.emoji")), emoji_);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    // Ten buttons per row: i / 10 is the grid row and i % 10 the column, so index 29 lands in row
    // 2, column 9.
    int i = 0;
    for (; i < 30; ++i) {
        // Twenty-nine ready emoji and, last, the translated edit text.
        const QString text =
            kEmoji[i] ? QString::fromUtf8(kEmoji[i]) : t(i18n::tr_key("common.edit"));
        auto* b = new QPushButton(text, this);
        b->setMinimumSize(36, 36);
        // Each button writes its own text into the emoji field, replacing what was there.
        connect(b, &QPushButton::clicked, this, [this, text] { emoji_->setText(text); });
        grid->addWidget(b, i / 10, i % 10);
    }
    form->addRow(QString(), grid);

    auto* color_row = new QHBoxLayout;
    swatch_ = new QPushButton(this);
    swatch_->setFixedSize(36, 36);
    color_ = line(this);
    color_row->addWidget(swatch_);
    color_row->addWidget(color_, 1);
    for (const char* c : kColors) {
        auto* b = new QPushButton(this);
        b->setFixedSize(24, 24);
        b->setStyleSheet(
            QStringLiteral("background:%1; border-radius:12px;").arg(QLatin1String(c)));
        const QString value = QString::fromLatin1(c);
        connect(b, &QPushButton::clicked, this, [this, value] { set_color(value); });
        color_row->addWidget(b);
    }
    form->addRow(t(i18n::tr_key("inv.color")), color_row);
    // A cancelled color dialog returns an invalid color, which is ignored. A chosen color is
    // stored as its #rrggbb name.
    connect(swatch_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(QColor(color_value_), this);
        if (chosen.isValid()) set_color(chosen.name());
    });
    // textEdited fires only when the user types, not on set_color's setText, so the two never
    // loop. Only #rgb or #rrggbb lengths (4 or 7 characters) are taken. Any other text leaves
    // color_value_ and the swatch at the last accepted color, which is what save sends.
    connect(color_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString v = text.trimmed();
        if (v.startsWith(QLatin1Char('#')) && (v.size() == 4 || v.size() == 7)) {
            color_value_ = v;
            swatch_->setStyleSheet(QStringLiteral("background:%1;").arg(v));
        }
    });

    auto* image_row = new QHBoxLayout;
    preview_ = new QLabel(this);
    preview_->setFixedSize(64, 64);
    preview_->setStyleSheet(QStringLiteral("border:1px dashed #94A3B8;"));
    auto* pick = new QPushButton(t(i18n::tr_key("inv.upload_image")), this);
    auto* clear = new QPushButton(t(i18n::tr_key("inv.remove_image")), this);
    for (QPushButton* b : {pick, clear}) {
        b->setObjectName(QStringLiteral("secondary_btn"));
        b->setMinimumHeight(36);
    }
    image_row->addWidget(preview_);
    image_row->addWidget(pick);
    image_row->addWidget(clear);
    image_row->addStretch(1);
    form->addRow(t(i18n::tr_key("inv.image")), image_row);
    // Picking only records the path through choose_image; nothing is copied until save.
    connect(pick, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, t(i18n::tr_key("inv.upload_image")), QString(),
                                         QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
        if (!path.isEmpty()) choose_image(path);
    });
    // Clears the stored path, so save neither copies a picture nor leaves the emoji out of the
    // name.
    connect(clear, &QPushButton::clicked, this, [this] {
        image_.clear();
        preview_->setPixmap(QPixmap());
    });

    save_ = add_buttons(this, column);
    connect(save_, &QPushButton::clicked, this, &CategoryDialog::save);
    // Brings the field and the swatch in line with the default color before an existing category
    // overrides it.
    set_color(color_value_);

    if (!uuid_.isEmpty()) {
        try {
            // Finds the category by scanning the whole list for a matching uuid; when none
            // matches, the fields stay empty. A read failure shows an alert, but the dialog still
            // opens.
            for (const Category& c : inventory::list_categories()) {
                if (c.uuid != uuid_) continue;
                name_ar_->setText(c.name_ar);
                name_en_->setText(c.name);
                // An empty stored color falls back to DEFAULT_COLOR.
                set_color(c.color.isEmpty() ? QString::fromLatin1(DEFAULT_COLOR) : c.color);
            }
        } catch (const std::exception& e) {
            ui::alert(this, error_text(e));
        }
    }
}

// Keeps color_value_, the field text and the swatch in step.
void CategoryDialog::set_color(const QString& color) {
    color_value_ = color;
    color_->setText(color);
    swatch_->setStyleSheet(QStringLiteral("background:%1;").arg(color));
}

void CategoryDialog::choose_image(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    QImageReader reader(path);
    // The reader judges the file by its content, so the extension must be in the list and the
    // content must be a readable image. A .png file that is not an image is refused.
    reader.setDecideFormatFromContent(true);
    if (!QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                     QStringLiteral("webp")}
             .contains(ext) ||
        !reader.canRead()) {
        ui::alert(this, t(i18n::tr_key("inv.not_a_picture")));
        return;
    }
    // Only the source path is kept. The preview is scaled into the 64-pixel box, keeping its
    // aspect ratio.
    image_ = path;
    preview_->setPixmap(
        QPixmap(path).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CategoryDialog::save() {
    const QString name_ar = name_ar_->text().trimmed();
    if (name_ar.isEmpty()) {
        ui::alert(this, t(i18n::tr_key("inv.category_name_required")));
        return;
    }
    QString name = name_en_->text().trimmed();
    // name falls back to name_ar when left empty.
    if (name.isEmpty()) name = name_ar;
    // For example, emoji X and name_ar Tea are stored as "X Tea" when no picture is chosen, and as
    // just Tea when one is.
    const QString emoji = emoji_->text().trimmed();
    // With a picture the emoji is left out of the name: the picture stands for it.
    const QString stored_ar =
        !emoji.isEmpty() && image_.isEmpty() ? emoji + QLatin1Char(' ') + name_ar : name_ar;
    try {
        if (!image_.isEmpty()) {
            // The picture goes under the configured images folder in category_icons. It is named
            // from name_ar through safe_file_stem, with the source's lower-cased extension; mkpath
            // creates the folder when it is missing.
            const QString folder =
                QDir(config::paths().images_dir).absoluteFilePath(QStringLiteral("category_icons"));
            QDir().mkpath(folder);
            const QString target = QDir(folder).absoluteFilePath(
                safe_file_stem(name_ar) + QLatin1Char('.') + QFileInfo(image_).suffix().toLower());
            // QFile::copy does not overwrite an existing file, so an earlier picture with the same
            // name is removed first.
            QFile::remove(target);
            // A failed copy shows an alert and returns before the category is written.
            if (!QFile::copy(image_, target)) {
                ui::alert(this, t(i18n::tr_key("inv.image_copy_failed")));
                return;
            }
        }
        // An empty uuid_ adds a category; otherwise the named fields update the existing one.
        if (uuid_.isEmpty())
            inventory::add_category(name, stored_ar, color_value_);
        else
            inventory::update_category(uuid_,
                                       {.name = name, .name_ar = stored_ar, .color = color_value_});
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    // Reached only when every step above succeeded.
    accept();
}

SupplierDialog::SupplierDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(t(i18n::tr_key("inv.new_supplier")));
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    name_ = line(this);
    phone_ = line(this);
    email_ = line(this);
    form->addRow(t(i18n::tr_key("common.name")), name_);
    form->addRow(t(i18n::tr_key("common.phone")), phone_);
    form->addRow(t(i18n::tr_key("inv.email")), email_);
    save_ = add_buttons(this, column);
    connect(save_, &QPushButton::clicked, this, &SupplierDialog::save);
}

void SupplierDialog::save() {
    // Only the name is required; phone and email are trimmed and may be empty.
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        ui::alert(this, t(i18n::tr_key("inv.enter_name")));
        return;
    }
    try {
        inventory::add_supplier(
            {.name = name, .phone = phone_->text().trimmed(), .email = email_->text().trimmed()});
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    accept();
}

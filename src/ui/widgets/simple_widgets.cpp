/*
 * Builds the small shared widgets. Each constructor creates its child labels and layouts, parents
 * them to itself, and sets object names that the style sheet matches. Labels that show caller text
 * are plain-text labels, so no markup in that text is interpreted. Several widgets take the
 * current i18n layout direction. StatCard keeps its value and sub-line labels so they can be
 * changed after construction.
 */
#include "ui/widgets/simple_widgets.h"

#include "core/config.h"
#include "core/i18n/i18n.h"
#include "ui/widgets/sizing.h"
#include "utils/format/format.h"

#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These labels show names and figures that come from the shop's data (a
// product, a customer, a branch): such text is shown as typed, never read as
// markup that could load a picture or restyle the screen.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format is set before the text, so the text is never auto-detected as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

}  // namespace

BrandLogo::BrandLogo(int size, const QString& text, bool show_icon, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    setLayoutDirection(i18n::get_direction());

    const QString icon_file = config::paths().icon_file;
    // If show_icon is off, the file is missing or the pixmap comes out null, icon_ stays null and
    // only the text is shown.
    if (show_icon && QFileInfo::exists(icon_file)) {
        const QPixmap pixmap = QIcon(icon_file).pixmap(size, size);
        if (!pixmap.isNull()) {
            icon_ = new QLabel(this);
            icon_->setPixmap(pixmap);
            icon_->setFixedSize(size, size);
            row->addWidget(icon_);
        }
    }
    text_ = plain_label(text, this);
    text_->setObjectName(QStringLiteral("brand_text"));
    // The font follows the logo size but never goes below 16px. Size 26 gives 26px; size 12 gives
    // 16px.
    text_->setStyleSheet(
        QStringLiteral("color:#4F7EFF; font-weight:bold; font-size:%1px;").arg(std::max(16, size)));
    row->addWidget(text_);
}

StatCard::StatCard(const QString& label, const QString& value, const QString& icon,
                   const QString& accent, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("stat_card"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 14, 16, 14);
    box->setSpacing(4);

    auto* top = new QHBoxLayout();
    auto* label_widget = plain_label(label, this);
    label_widget->setObjectName(QStringLiteral("stat_card_label"));
    top->addWidget(label_widget);
    top->addStretch();
    // The icon is a text glyph in a plain label. An empty icon still leaves an empty label at the
    // end of the row.
    auto* icon_widget = plain_label(icon, this);
    // The accent string goes straight into the style sheet, so it must be a colour the style sheet
    // syntax accepts.
    icon_widget->setStyleSheet(QStringLiteral("color:%1; font-size:18px;").arg(accent));
    top->addWidget(icon_widget);
    box->addLayout(top);

    value_ = plain_label(value, this);
    value_->setObjectName(QStringLiteral("stat_card_value"));
    value_->setStyleSheet(QStringLiteral("color:%1;").arg(accent));
    box->addWidget(value_);
    // The sub-line starts empty and is filled only through set_value or set_amount.
    sub_ = plain_label(QString(), this);
    sub_->setObjectName(QStringLiteral("stat_card_sub"));
    box->addWidget(sub_);
}

void StatCard::set_value(const QString& value, const QString& sub) {
    value_->setText(value);
    // Both labels are always replaced. Calling without a sub clears any earlier sub-line, because
    // the default is an empty string.
    sub_->setText(sub);
}

void StatCard::set_amount(double amount, const QString& currency, const QString& sub) {
    // An empty currency falls back to the translated common.currency before fmt_amount formats the
    // figure with it.
    const QString cur = currency.isEmpty() ? i18n::tr("common.currency") : currency;
    set_value(fmt_amount(amount, cur), sub);
}

SearchBar::SearchBar(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("search_bar"));
    setPlaceholderText(placeholder.isEmpty() ? i18n::tr("common.search") : placeholder);
    setLayoutDirection(i18n::get_direction());
    setClearButtonEnabled(true);
    // A fixed minimum height, not a fixed height, so larger fonts can still make the bar taller.
    setMinimumHeight(36);
}

ToolbarRow::ToolbarRow(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    setLayoutDirection(i18n::get_direction());
}

void ToolbarRow::add_widget(QWidget* widget) { row_->addWidget(widget); }

void ToolbarRow::add_stretch() { row_->addStretch(); }

QPushButton* ToolbarRow::add_button(const QString& text, const QString& object_name, int width) {
    auto* button = new QPushButton(text, this);
    if (!object_name.isEmpty()) button->setObjectName(object_name);
    // 36 is only a lower bound; the style and the button's text can ask for more.
    ui::floor_height(button, 36);
    // A floor, not a ceiling: the translated text may need more.
    if (width > 0) ui::pin_size(button, width, 0);
    row_->addWidget(button);
    return button;
}

PageTitle::PageTitle(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 12);
    box->setSpacing(2);
    title_ = plain_label(title, this);
    title_->setObjectName(QStringLiteral("page_title"));
    box->addWidget(title_);
    // Without a subtitle no second label is added, so the box takes no extra spacing and subtitle_
    // stays null.
    if (!subtitle.isEmpty()) {
        subtitle_ = plain_label(subtitle, this);
        subtitle_->setObjectName(QStringLiteral("page_subtitle"));
        box->addWidget(subtitle_);
    }
}

Divider::Divider(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // The colour is drawn as a background because with NoFrame the frame itself draws no line.
    setFixedHeight(1);
    setStyleSheet(QStringLiteral("background:#2D3148; border:none;"));
}

Badge::Badge(const QString& text, const QString& style, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    // The style string becomes the object name, so a name the style sheet does not match leaves
    // the badge unstyled.
    setObjectName(style);
    setAlignment(Qt::AlignCenter);
}

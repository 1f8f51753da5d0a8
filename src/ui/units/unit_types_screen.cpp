/*
 * Defines the unit types screen and the dialog that adds or edits one unit. UnitTypesScreen has
 * two tabs: a table of units grouped under family heading rows, and a converter that turns a value
 * from one unit into another. refresh reloads the groups from units::units_by_category, rebuilds
 * the table together with row_units_, which maps each row to its unit, and then refills the
 * converter's choices. The add button, the edit buttons and the context menu open UnitTypeDialog
 * and refresh the screen once it is accepted. While editing, the dialog locks the family, the base
 * flag and the base unit, so an update sends only the names, the symbol and the factor.
 */
#include "ui/units/unit_types_screen.h"

#include "core/i18n/i18n.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/sizing.h"
#include "ui/widgets/smart_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using treasury_ui::plain_label;

// Six columns: family, name, symbol, factor, base mark and the edit button. A heading row spans
// all of them.
constexpr int kColumns = 6;
const QString kHeadingTint = QStringLiteral("#EFF6FF");
const QString kGreen = QStringLiteral("#059669");
const QString kRed = QStringLiteral("#DC2626");

// Turns a Latin-1 key into a QString and translates it in the current language.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// A family's label in the current language.
QString family_label(const QString& code) {
    const QString key = QStringLiteral("ut.fam_") + code;
    const QString label = i18n::tr(key);
    // i18n::tr hands back the key itself when it has no entry, so an unknown family falls back to
    // units::category_label.
    return label == key ? units::category_label(code) : label;
}

QString family_title(const QString& code) {
    const QString icon = units::category_icon(code);
    // The icon and two spaces go first. When the family has no icon, only the label is returned.
    return (icon.isEmpty() ? QString() : icon + QStringLiteral("  ")) + family_label(code);
}

// A whole number without decimals, else up to six decimals less trailing zeros.
QString number_text(double value) {
    // Rounds to six decimals and then trims. For example, 2.5 gives "2.500000" and then "2.5"; 3
    // gives "3." and then "3"; -0.0000001 gives "-0", which becomes "0".
    QString s = QString::number(value, 'f', 6);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString unit_name(const units::UnitType& u) {
    // In any language other than Arabic the English name is used, unless it is empty. Arabic
    // always uses name_ar.
    return i18n::get_language() != u"ar" && !u.name_en.isEmpty() ? u.name_en : u.name_ar;
}

}  // namespace

// ---- one unit ----------------------------------------------------------------------

UnitTypeDialog::UnitTypeDialog(QWidget* parent, const std::optional<units::UnitType>& editing,
                               const QString& family)
    : QDialog(parent), editing_(editing) {
    QVBoxLayout* column = treasury_ui::dialog_frame(this, QStringLiteral("unit_type_dialog"),
                                                    t(editing_ ? "ut.edit" : "ut.add"), 420);
    // Puts a caption label above each field, in the order the fields are added.
    const auto field = [&](const char* label, QWidget* w) {
        column->addWidget(plain_label(t(label), this));
        column->addWidget(w);
    };
    name_ar_ = treasury_ui::text_line(QString(), this);
    field("ut.name_ar", name_ar_);
    name_en_ = treasury_ui::text_line(QString(), this);
    field("ut.name_en", name_en_);
    symbol_ = treasury_ui::text_line(QString(), this);
    field("ut.symbol", symbol_);
    family_ = new QComboBox(this);
    family_->setMinimumHeight(36);
    // Each item carries the family code as its data, which findData and currentData rely on later.
    for (const units::UnitFamily& f : units::CATEGORIES) {
        const QString code = QString::fromLatin1(f.code);
        family_->addItem(family_title(code), code);
    }
    field("ut.family", family_);
    is_base_ = new QCheckBox(t("ut.is_base"), this);
    column->addWidget(is_base_);
    base_ = new QComboBox(this);
    base_->setMinimumHeight(36);
    field("ut.base_unit", base_);
    factor_ = new QDoubleSpinBox(this);
    // The lower bound keeps the factor above zero. Six decimals match what number_text can show.
    factor_->setRange(0.000001, 999999999);
    factor_->setDecimals(6);
    factor_->setValue(1);
    factor_->setMinimumHeight(36);
    field("ut.factor", factor_);
    hint_ = plain_label(QString(), this,
                        QStringLiteral("color:#1D4ED8; background:#EFF6FF; border-radius:8px;"
                                       " padding:8px;"));
    hint_->setObjectName(QStringLiteral("unit_type_hint"));
    hint_->setWordWrap(true);
    column->addWidget(hint_);

    if (editing_) {
        name_ar_->setText(editing_->name_ar);
        name_en_->setText(editing_->name_en);
        symbol_->setText(editing_->symbol);
        // findData returns -1 for an unknown category, and std::max then selects the first family.
        family_->setCurrentIndex(std::max(0, family_->findData(editing_->category)));
        family_->setEnabled(false);  // family and base stay
        is_base_->setChecked(editing_->is_base);
        is_base_->setEnabled(false);
        factor_->setValue(editing_->conversion_factor);
    } else if (!family.isEmpty()) {
        family_->setCurrentIndex(std::max(0, family_->findData(family)));
    }
    // Must run after the family is set, because it lists the bases of the family currently chosen.
    // The edited unit's base can only be selected after this fill.
    fill_bases();
    if (editing_) {
        base_->setCurrentIndex(std::max(0, base_->findData(editing_->base_unit_uuid)));
        base_->setEnabled(false);
    }
    // Applies the base flag to the factor and base fields and writes the first hint. The handlers
    // below are connected only afterwards, so loading an edited unit fires none of them.
    follow_base_check();

    connect(family_, &QComboBox::currentIndexChanged, this, [this] {
        fill_bases();
        refresh_hint();
    });
    connect(is_base_, &QCheckBox::toggled, this, &UnitTypeDialog::follow_base_check);
    connect(base_, &QComboBox::currentIndexChanged, this, &UnitTypeDialog::refresh_hint);
    connect(name_ar_, &QLineEdit::textChanged, this, &UnitTypeDialog::refresh_hint);
    connect(factor_, &QDoubleSpinBox::valueChanged, this, &UnitTypeDialog::refresh_hint);
    save_ = treasury_ui::dialog_buttons(this, column, t("common.save"));
    connect(save_, &QPushButton::clicked, this, &UnitTypeDialog::submit);
}

void UnitTypeDialog::fill_bases() {
    // Blocks currentIndexChanged while the list is cleared and refilled, so refresh_hint does not
    // run for each item. Callers refresh the hint themselves afterwards.
    const QSignalBlocker quiet(base_);
    base_->clear();
    try {
        // Only the base units of the chosen family are offered. If loading fails, the error is
        // shown and the list keeps whatever was added before the failure.
        for (const units::UnitType& u : units::list_unit_types(family_->currentData().toString()))
            if (u.is_base) base_->addItem(u.display(), u.uuid);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    // The base choice is enabled only for a new, non-base unit, and only when the family has at
    // least one base.
    base_->setEnabled(!editing_ && !is_base_->isChecked() && base_->count() > 0);
}

void UnitTypeDialog::follow_base_check() {
    const bool base = is_base_->isChecked();
    // A base unit always has factor 1, so the spin box is reset and locked.
    if (base) factor_->setValue(1);
    factor_->setEnabled(!base);
    base_->setEnabled(!editing_ && !base && base_->count() > 0);
    refresh_hint();
}

void UnitTypeDialog::refresh_hint() {
    const QString name = name_ar_->text().trimmed();
    if (is_base_->isChecked()) {
        hint_->setText(i18n::tr("ut.is_base_of_family", {{"name", name}}));
        return;
    }
    QString base = base_->currentText();
    // Cuts the base's text at " (" so the hint shows only the part before it. For example, name
    // "Box", factor 12 and base "Piece (pc)" give "1 Box = 12 Piece". paren > 0 leaves a text that
    // starts with " (" whole.
    if (const qsizetype paren = base.indexOf(QStringLiteral(" (")); paren > 0) base.truncate(paren);
    hint_->setText(QStringLiteral("1 %1 = %2 %3").arg(name, number_text(factor_->value()), base));
}

void UnitTypeDialog::submit() {
    const QString name = name_ar_->text().trimmed();
    // Only the Arabic name is required. The English name and the symbol may be empty.
    if (name.isEmpty()) {
        ui::alert(this, t("ut.name_required"));
        return;
    }
    // The dialog closes only when attempt reports that the work succeeded. Otherwise it stays open
    // with its values.
    const bool done = treasury_ui::attempt(this, [&] {
        if (editing_) {
            units::update_unit_type(editing_->uuid, name, symbol_->text(), name_en_->text(),
                                    factor_->value());
        } else {
            // A base unit is sent with an empty base uuid, whatever the base combo shows.
            units::add_unit_type({.name_ar = name,
                                  .category = family_->currentData().toString(),
                                  .symbol = symbol_->text(),
                                  .name_en = name_en_->text(),
                                  .base_unit_uuid = is_base_->isChecked()
                                                        ? QString()
                                                        : base_->currentData().toString(),
                                  .factor = factor_->value(),
                                  .is_base = is_base_->isChecked()});
        }
    });
    if (done) accept();
}

// ---- the screen ----------------------------------------------------------------------

UnitTypesScreen::UnitTypesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("unit_types_screen"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(new PageTitle(t("ut.title"), QString(), this));
    tabs_ = new QTabWidget(this);
    tabs_->addTab(build_list(), t("ut.tab_list"));
    tabs_->addTab(build_converter(), t("ut.tab_converter"));
    column->addWidget(tabs_, 1);
    // Fills both the list and the converter as soon as the screen exists.
    refresh();
}

QWidget* UnitTypesScreen::build_list() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(8);
    auto* bar = new ToolbarRow(page);
    filter_ = new QComboBox(page);
    filter_->setMinimumHeight(36);
    // The empty data of this item means no filter in refresh, and an empty family for the add
    // dialog.
    filter_->addItem(t("ut.all_families"), QString());
    for (const units::UnitFamily& f : units::CATEGORIES) {
        const QString code = QString::fromLatin1(f.code);
        filter_->addItem(family_title(code), code);
    }
    bar->add_widget(filter_);
    bar->add_stretch();
    add_ = bar->add_button(QStringLiteral("➕  ") + t("ut.add"), QStringLiteral("btn_primary"));
    column->addWidget(bar);

    table_ = new SmartTable({t("ut.col_family"), t("ut.col_name"), t("ut.col_symbol"),
                             t("ut.col_factor"), t("ut.col_base"), QString()},
                            page);
    table_->setObjectName(QStringLiteral("unit_types_table"));
    table_->stretch_col(1);
    // Wide enough for the longest heading of the five languages ("معامل التحويل").
    const int widths[kColumns] = {110, 0, 110, 150, 100, 80};
    for (int c = 0; c < kColumns; ++c)
        if (widths[c] > 0) table_->setColumnWidth(c, widths[c]);
    // Right-clicks emit customContextMenuRequested, which opens the per-row menu below.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(table_, 1);
    QLabel* hint = plain_label(t("ut.hint"), page, QStringLiteral("color:#64748B;"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    connect(filter_, &QComboBox::currentIndexChanged, this, &UnitTypesScreen::refresh);
    connect(add_, &QPushButton::clicked, this, [this] {
        // The dialog opens on the family chosen in the filter. With all families, the empty code
        // leaves it on the first family.
        UnitTypeDialog dialog(this, std::nullopt, filter_->currentData().toString());
        if (dialog.exec() == QDialog::Accepted) refresh();
    });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // rowAt gives -1 below the last row, and no menu opens there.
        const int row = table_->rowAt(at.y());
        if (row >= 0) open_menu(row, table_->viewport()->mapToGlobal(at));
    });
    return page;
}

QWidget* UnitTypesScreen::build_converter() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    value_ = new QDoubleSpinBox(page);
    // Range 0 to 9999999 with four decimals; the result is printed through number_text.
    value_->setRange(0, 9999999);
    value_->setDecimals(4);
    value_->setValue(1);
    value_->setMinimumHeight(38);
    from_ = new QComboBox(page);
    to_ = new QComboBox(page);
    for (QComboBox* box : {from_, to_}) box->setMinimumHeight(38);
    column->addWidget(plain_label(t("ut.value"), page));
    column->addWidget(value_);
    column->addWidget(plain_label(t("ut.from"), page));
    column->addWidget(from_);
    column->addWidget(plain_label(t("ut.to"), page));
    column->addWidget(to_);
    convert_ = new QPushButton(QStringLiteral("🔄  ") + t("ut.convert"), page);
    convert_->setObjectName(QStringLiteral("btn_primary"));
    convert_->setMinimumHeight(40);
    column->addWidget(convert_);
    result_ = plain_label(QString(), page, QStringLiteral("font-size:16px; font-weight:bold;"));
    result_->setObjectName(QStringLiteral("unit_convert_result"));
    result_->setWordWrap(true);
    column->addWidget(result_);
    column->addStretch(1);
    connect(convert_, &QPushButton::clicked, this, &UnitTypesScreen::run_conversion);
    return page;
}

void UnitTypesScreen::refresh() {
    QList<QPair<QString, QList<units::UnitType>>> groups;
    try {
        // On failure the error is shown and groups stays empty, so the table is cleared rather
        // than left stale.
        groups = units::units_by_category();
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    const QString only = filter_->currentData().toString();
    table_->populate_start();
    // Spans from the previous fill would otherwise stay on rows that may now hold units.
    table_->clearSpans();
    // row_units_ runs parallel to the table rows: nullopt for each heading and the unit for each
    // unit row. unit_at depends on this indexing, so both must grow together.
    row_units_.clear();
    for (const auto& [family, members] : groups) {
        if (!only.isEmpty() && family != only) continue;
        const int heading = table_->rowCount();
        table_->insertRow(heading);
        QTableWidgetItem* title =
            table_->set_cell(heading, 0, family_title(family), QString(), true);
        for (int c = 0; c < kColumns; ++c) {
            // Gives every cell of the heading an item, so the whole row takes the tint under the
            // span.
            if (!table_->item(heading, c)) table_->set_cell(heading, c, QString());
            table_->item(heading, c)->setBackground(QColor(kHeadingTint));
        }
        title->setBackground(QColor(kHeadingTint));
        table_->setSpan(heading, 0, 1, kColumns);
        row_units_.append(std::nullopt);
        for (const units::UnitType& u : members) {
            const int row = table_->rowCount();
            table_->insertRow(row);
            // The family column stays empty on unit rows, because the heading above already names
            // it.
            table_->set_cell(row, 0, QString());
            table_->set_cell(row, 1, unit_name(u), QString(), u.is_base);
            table_->set_cell(row, 2, u.symbol);
            if (u.is_base)
                table_->set_cell(row, 3, t("ut.base_suffix"), kGreen, true);
            else
                table_->set_cell(row, 3, number_text(u.conversion_factor));
            table_->set_cell(row, 4, u.is_base ? QStringLiteral("✅") : QString(), QString(), false,
                             Qt::AlignCenter);
            // In a holder of its own, and the row as tall as the button and
            // the cell's padding (8 above and below) need.
            auto* cell = new QWidget(table_);
            auto* cell_box = new QHBoxLayout(cell);
            cell_box->setContentsMargins(0, 0, 0, 0);
            auto* edit = new QPushButton(QStringLiteral("✏️"), cell);
            edit->setObjectName(QStringLiteral("btn_ghost"));
            edit->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 10px; }"));
            edit->setToolTip(t("ut.edit"));
            cell_box->addWidget(edit, 0, Qt::AlignCenter);
            // u is captured by value, so the button edits the unit as it was loaded in this
            // refresh.
            connect(edit, &QPushButton::clicked, this, [this, u] { edit_unit(u); });
            table_->setCellWidget(row, 5, cell);
            ui::fit_row(table_, row, SmartTable::ROW_HEIGHT, 16);
            row_units_.append(u);
        }
    }
    table_->populate_end();
    // Refilled after each list refresh, so units that were added or deleted show up in the
    // converter as well.
    fill_converter_choices();
}

std::optional<units::UnitType> UnitTypesScreen::unit_at(int row) const {
    // Rows outside the table count as headings: no unit.
    if (row < 0 || row >= row_units_.size()) return std::nullopt;
    return row_units_[row];
}

void UnitTypesScreen::open_menu(int row, const QPoint& global_pos) {
    const auto unit = unit_at(row);
    // Heading rows carry no unit and get no menu.
    if (!unit) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("unit_type_menu"));
    menu.setLayoutDirection(i18n::get_direction());
    QAction* edit = menu.addAction(QStringLiteral("✏️  ") + t("ut.edit"));
    QAction* remove = nullptr;
    // A base unit has no delete entry, only edit.
    if (!unit->is_base) remove = menu.addAction(QStringLiteral("🗑️  ") + t("common.delete"));
    QAction* picked = menu.exec(global_pos);
    if (!picked) return;  // dismissed: nothing changes
    if (picked == edit) edit_unit(*unit);
    if (remove && picked == remove) delete_unit(*unit);
}

void UnitTypesScreen::edit_unit(const units::UnitType& unit) {
    UnitTypeDialog dialog(this, unit);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void UnitTypesScreen::delete_unit(const units::UnitType& unit) {
    // The question always names the unit by its Arabic name.
    if (!ui::confirm(this, i18n::tr("ut.delete_q", {{"name", unit.name_ar}}))) return;
    if (treasury_ui::attempt(this, [&] { units::delete_unit_type(unit.uuid); })) refresh();
}

void UnitTypesScreen::fill_converter_choices() {
    QList<QPair<QString, QList<units::UnitType>>> groups;
    try {
        groups = units::units_by_category();
    } catch (const std::exception&) {
        return;  // the list above has shown why
    }
    for (QComboBox* box : {from_, to_}) {
        // The chosen unit is remembered by uuid and restored after the box is rebuilt.
        const QString kept = box->currentData().toString();
        const QSignalBlocker quiet(box);
        box->clear();
        // If the model is not a QStandardItemModel, the headings are still added but remain
        // selectable.
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        for (const auto& [family, members] : groups) {
            // Headings carry no data, so their uuid reads as empty.
            box->addItem(QStringLiteral("── ") + family_title(family) + QStringLiteral(" ──"));
            // A family's heading cannot be chosen.
            if (model) model->item(box->count() - 1)->setEnabled(false);
            for (const units::UnitType& u : members) box->addItem(u.display(), u.uuid);
        }
        // When the remembered unit is gone, the first item with a uuid, that is the first unit, is
        // chosen. With no units, index stays -1 and the box shows nothing.
        int index = box->findData(kept);
        if (index < 0)
            for (int i = 0; i < box->count() && index < 0; ++i)
                if (!box->itemData(i).toString().isEmpty()) index = i;
        box->setCurrentIndex(index);
    }
}

void UnitTypesScreen::run_conversion() {
    const QString from = from_->currentData().toString();
    const QString to = to_->currentData().toString();
    try {
        // units::convert reports failure by throwing. The catch below shows an AppError's own
        // message, or what() for any other exception, in red.
        const double out = units::convert(value_->value(), from, to);
        // Resets the style so that an earlier error's red does not carry over to a successful
        // result.
        result_->setStyleSheet(QStringLiteral("font-size:16px; font-weight:bold;"));
        result_->setText(QStringLiteral("%1 %2  =  %3 %4")
                             .arg(number_text(value_->value()), from_->currentText(),
                                  number_text(out), to_->currentText()));
    } catch (const std::exception& e) {
        const auto* app = dynamic_cast<const AppError*>(&e);
        result_->setStyleSheet(
            QStringLiteral("font-size:16px; font-weight:bold; color:%1;").arg(kRed));
        result_->setText(QStringLiteral("⚠️ ") +
                         (app ? app->message() : QString::fromUtf8(e.what())));
    }
}

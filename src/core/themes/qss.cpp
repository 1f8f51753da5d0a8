/*
 * Turns a theme's palette into the application's Qt style sheet text. build_qss picks the theme,
 * gets its variables from theme_vars and runs the shared rule template through fill, which swaps
 * each "@name" token for that variable's value. For "paper" only, a second, smaller template is
 * filled the same way and appended after the shared one; in Qt style sheets a later rule wins over
 * an earlier one of equal specificity, so these lines override the shared ones. The templates are
 * constant raw strings, and the compiled pattern is the only thing kept between calls.
 */
#include "core/themes/themes.h"

#include <QRegularExpression>

namespace themes {

namespace {

// The rules every theme shares. "@name" is replaced by the theme's variable.
//
// Items get a background of their own (transparent, alternate rows surface2):
// Qt applies an item's padding only when its rule paints something, so
// without it only the selected row would be padded and its text would jump.
const char* const BASE_RULES = R"QSS(
QWidget { background-color: @bg; color: @text; font-family: @font_ui; font-size: 13px; }
QMainWindow { background-color: @bg; }

#sidebar { background-color: @sidebar_bg; border-left: 1px solid @border; }
#sidebar_logo { color: @sidebar_act; font-size: 18px; font-weight: bold; padding: 20px 16px 6px 16px; }
#sidebar_subtitle { color: @sidebar_text; font-size: 11px; padding: 0px 16px 12px 16px; }

QPushButton#nav_btn { background: transparent; border: none; color: @sidebar_text; text-align: right; padding: 11px 16px; font-size: 13px; border-right: 3px solid transparent; }
QPushButton#nav_btn:hover { background: @nav_hover_bg; color: @text_inv; border-right: 3px solid @border2; }
QPushButton#nav_btn[active="true"] { background: @nav_active_bg; color: @sidebar_act; font-weight: bold; border-right: 3px solid @sidebar_act; }
QPushButton#nav_btn[active="true"] { color: @sidebar_act; font-weight: bold; border-right: 3px solid @sidebar_act; }

#card, #stat_card { background-color: @surface; border: 1px solid @border; border-radius: 10px; padding: 16px; }
#stat_card { min-width: 150px; }
#stat_card_label { color: @text_muted; font-size: 11px; }
#stat_card_value { color: @text; font-size: 22px; font-weight: bold; }
#stat_card_sub { color: @text_muted; font-size: 11px; }
#page_title { color: @text; font-size: 20px; font-weight: bold; }
#page_subtitle { color: @text_muted; font-size: 12px; }

QPushButton { background-color: @surface; color: @text; border: 1px solid @border; border-radius: 7px; padding: 8px 16px; font-size: 13px; }
QPushButton:hover { background-color: @surface2; border-color: @border2; }
QPushButton:pressed { background-color: @bg; }
QPushButton:disabled { color: @text_muted; border-color: @border; }
QPushButton#btn_primary { background: @primary_bg; color: #FFFFFF; font-weight: bold; border: none; }
QPushButton#btn_primary:hover { background: @accent; }
QPushButton#btn_success { background: @success; color: #FFFFFF; font-weight: bold; border: none; }
QPushButton#btn_danger { background: @danger; color: #FFFFFF; border: none; }
QPushButton#btn_warning { background: @warning; color: #FFFFFF; border: none; }
QPushButton#btn_primary:disabled, QPushButton#btn_success:disabled, QPushButton#btn_danger:disabled, QPushButton#btn_warning:disabled { background: @surface2; color: @text_muted; border: 1px solid @border; }
QPushButton#btn_ghost { background: transparent; border: 1px solid @border2; color: @text_muted; }
QPushButton#btn_ghost:hover { border-color: @accent; color: @accent; }
QPushButton#charge_btn { background: @charge_bg; color: @charge_fg; border: none; border-radius: 10px; font-size: 16px; font-weight: bold; padding: 14px; }
QPushButton#charge_btn:disabled { background: @surface2; color: @text_muted; }
QPushButton#product_btn { background-color: @surface; border: 1px solid @border; border-radius: 10px; color: @text; padding: 10px 8px; font-size: 12px; text-align: center; }
QPushButton#product_btn:hover { border-color: @accent; background-color: @surface2; }

QLineEdit, QTextEdit, QPlainTextEdit { background-color: @surface; border: 1.5px solid @border; border-radius: 7px; color: @text; padding: 7px 12px; selection-background-color: @accent; }
QLineEdit:focus, QTextEdit:focus { border-color: @accent; background-color: @surface2; }
QLineEdit:read-only { background-color: @surface2; color: @text_muted; }
QLineEdit#search_bar { background-color: @surface2; border: 1.5px solid @border; border-radius: 20px; padding: 8px 16px; }
QLineEdit#search_bar:focus { border-color: @accent; }

QSpinBox, QDoubleSpinBox { background-color: @surface; border: 1.5px solid @border; border-radius: 7px; color: @text; padding: 6px 8px; }
QSpinBox:focus, QDoubleSpinBox:focus { border-color: @accent; }
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { background-color: @surface2; border: none; width: 20px; }

QComboBox { background-color: @surface; border: 1.5px solid @border; border-radius: 7px; color: @text; padding: 7px 12px; selection-background-color: @accent; }
QComboBox:focus { border-color: @accent; background-color: @surface2; }
QComboBox::drop-down { width: 24px; border: none; }
QComboBox QAbstractItemView { background-color: @surface; border: 1px solid @border; color: @text; selection-background-color: @surface2; }

QDateEdit { background-color: @surface; border: 1.5px solid @border; border-radius: 7px; color: @text; padding: 7px 12px; selection-background-color: @accent; }
QDateEdit:focus { border-color: @accent; background-color: @surface2; }

QTableWidget { background-color: @surface; border: 1px solid @border; border-radius: 8px; gridline-color: @border; color: @text; alternate-background-color: @surface2; }
QTableWidget::item { padding: 8px 12px; min-height: 36px; background-color: transparent; }
QTableWidget::item:alternate { background-color: @surface2; }
QTableWidget::item:selected { background-color: @accent; color: @on_accent; }
QTableWidget::item:hover { background-color: @surface2; color: @text; }
QTableWidget::item:selected:hover { background-color: @accent_hover; color: @on_accent_hover; }

QHeaderView::section { background-color: @header_bg; color: @text_muted; font-size: 11px; font-weight: bold; letter-spacing: 0.5px; padding: 10px 12px; border: none; border-bottom: 2px solid @accent; }

QTabWidget::pane { border: 1px solid @border; border-radius: 8px; background-color: @surface; }
QTabBar::tab { background-color: @surface2; color: @text_muted; border: 1px solid @border; border-bottom: none; padding: 9px 22px; margin-left: 2px; border-top-left-radius: 7px; border-top-right-radius: 7px; font-size: 13px; }
QTabBar::tab:selected { background-color: @surface; color: @accent; font-weight: bold; }
QTabBar::tab:hover:!selected { color: @text; }

QScrollBar:vertical { background: @surface2; width: 8px; border: none; }
QScrollBar:horizontal { background: @surface2; height: 8px; border: none; }
QScrollBar::handle:vertical { background: @border2; border-radius: 4px; min-height: 30px; }
QScrollBar::handle:horizontal { background: @border2; border-radius: 4px; min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QLabel { background: transparent; }
QLabel#label_muted { color: @text_muted; }
QLabel#label_accent { color: @accent; font-weight: bold; }
QLabel#label_success { color: @success; }
QLabel#label_danger { color: @danger; }
QLabel#label_warning { color: @warning; }

QFrame[frameShape="4"] { color: @border; background-color: @border; max-height: 1px; border: none; }
QFrame[frameShape="5"] { color: @border; background-color: @border; max-width: 1px; border: none; }

QDialog { background-color: @surface; border: 1px solid @border; border-radius: 12px; }
QMessageBox { background-color: @surface; }
QMessageBox QLabel { color: @text; }

QGroupBox { color: @text_muted; border: 1.5px solid @border; border-radius: 8px; padding-top: 18px; margin-top: 10px; font-size: 12px; }
QGroupBox::title { subcontrol-origin: margin; color: @accent; font-weight: bold; padding: 0px 8px; }

QLabel#badge_green { color: @success; background-color: rgba(16,185,129,0.12); border-radius: 10px; padding: 2px 8px; font-size: 11px; }
QLabel#badge_red { color: @danger; background-color: rgba(239,68,68,0.12); border-radius: 10px; padding: 2px 8px; font-size: 11px; }
QLabel#badge_blue { color: @accent; background-color: rgba(79,126,255,0.12); border-radius: 10px; padding: 2px 8px; font-size: 11px; }
QLabel#badge_yellow { color: @warning; background-color: rgba(245,158,11,0.12); border-radius: 10px; padding: 2px 8px; font-size: 11px; }
QLabel#badge_gray { color: @text_muted; background-color: rgba(100,116,139,0.12); border-radius: 10px; padding: 2px 8px; font-size: 11px; }

QCheckBox { color: @text; spacing: 8px; }
QCheckBox::indicator { width: 17px; height: 17px; border: 2px solid @border2; border-radius: 4px; background-color: @surface; }
QCheckBox::indicator:checked { background-color: @accent; border-color: @accent; }

QToolTip { background-color: @surface; color: @text; border: 1px solid @border; border-radius: 5px; padding: 5px 10px; }

QListWidget { background-color: @surface; border: 1px solid @border; border-radius: 8px; color: @text; }
QListWidget::item { padding: 8px 12px; background-color: transparent; }
QListWidget::item:selected { background-color: @accent; color: @on_accent; }
QListWidget::item:hover { background-color: @surface2; color: @text; }
QListWidget::item:selected:hover { background-color: @accent_hover; color: @on_accent_hover; }

QProgressBar { background-color: @surface2; border: none; border-radius: 5px; text-align: center; color: @text; max-height: 8px; min-height: 8px; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @accent_dark, stop:1 @success); border-radius: 5px; }

*[mono="true"] { font-family: @font_mono; }
)QSS";

// "paper" sets a few rules of its own after the shared ones.
const char* const PAPER_RULES = R"QSS(
QHeaderView::section { font-family: @font_mono; letter-spacing: 0px; border-bottom: 1px solid @border2; }
QPushButton#btn_primary:hover { background: @accent_dark; }
QPushButton#charge_btn:hover { background: #E35A1F; }
QPushButton#charge_btn:pressed { background: #D24F17; }
#stat_card_value { font-family: @font_mono; }
QSpinBox, QDoubleSpinBox { font-family: @font_mono; }
#card, #stat_card { border-radius: 12px; }
QLineEdit#search_bar { border-radius: 10px; border-color: @accent; }
QTabBar::tab:selected { border-bottom: 2px solid @highlight; }
)QSS";

// Copies `rules` into a new string, replacing each token with its value. Text between tokens is
// copied unchanged, so "#RRGGBB" literals, rgba() and gradients pass through untouched.
QString fill(const char* rules, const ThemeVars& vars) {
    // Compiled once per process. The match is greedy, so "@accent_hover" is read as the name
    // "accent_hover" and never as "accent" followed by "_hover". An "@" followed by an upper-case
    // letter or a space is not a token and is copied as written.
    static const QRegularExpression name(QStringLiteral("@([a-z_0-9]+)"));
    const QString text = QString::fromUtf8(rules);
    QString out;
    // Values are usually longer than their names, so the buffer gets a quarter extra up front. For
    // example, 8000 characters of rules reserve 10000, and appending rarely has to reallocate.
    out.reserve(text.size() + text.size() / 4);
    // The end of the previous match, in `text` positions. The next literal run starts here.
    qsizetype last = 0;
    auto it = name.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Appends the literal text from the end of the previous token up to the start of this one.
        // For "color: @text;" this appends "color: ".
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // An unknown name would be a typo in the rules above; leave it visible.
        out += vars.value(m.captured(1), m.captured(0));
        // Moves past the whole token, "@" included, so the name itself is never copied.
        last = m.capturedEnd();
    }
    // Appends whatever follows the last token. With no tokens at all this is the whole of `text`.
    out += QStringView(text).mid(last);
    return out;
}

}  // namespace

// Output is a one-line comment naming the theme, followed by the filled shared rules and, for
// "paper", its extra rules.
QString build_qss(const QString& theme_id) {
    const Theme& theme = theme_or_dark(theme_id);
    // Uses the resolved theme's id, not `theme_id`. An unknown id therefore gets dark's rules and
    // dark's variables together, and the two cannot disagree.
    const ThemeVars vars = theme_vars(theme.id);
    // Uses the English name only. It appears in the sheet purely as a CSS comment, so Qt ignores
    // it when applying the style.
    QString qss = QStringLiteral("/* Davo Theme: %1 */\n").arg(theme.name_en);
    qss += fill(BASE_RULES, vars);
    // Must come after the shared rules. Put first, the shared rules of the same selectors would
    // override it.
    if (theme.id == u"paper") qss += fill(PAPER_RULES, vars);
    return qss;
}

}  // namespace themes

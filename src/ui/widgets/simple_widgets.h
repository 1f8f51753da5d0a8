#pragma once

// Small building blocks the screens share. Each takes its look from the
// application style sheet through its object name. Their labels show plain
// text: names from the shop's data appear as typed, never as markup.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class QFrame;

// The application icon (when the icon file exists and show_icon is set)
// followed by the program's name.
class BrandLogo : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(int size = 26, const QString& text = QStringLiteral("Davo"),
                       bool show_icon = true, QWidget* parent = nullptr);
    QLabel* text_label() const { return text_; }
    // Null when no icon is shown.
    QLabel* icon_label() const { return icon_; }

private:
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
};

// A figure on the dashboard: a label with an icon, a large value, a sub-line.
class StatCard : public QFrame {
    Q_OBJECT
public:
    explicit StatCard(const QString& label, const QString& value = QStringLiteral("—"),
                      const QString& icon = QString(),
                      const QString& accent = QStringLiteral("#4F7EFF"), QWidget* parent = nullptr);
    void set_value(const QString& value, const QString& sub = QString());
    // Thousands separators, exactly three decimals, a blank and the currency
    // (default: common.currency).
    void set_amount(double amount, const QString& currency = QString(),
                    const QString& sub = QString());
    QLabel* value_label() const { return value_; }
    QLabel* sub_label() const { return sub_; }

private:
    QLabel* value_ = nullptr;
    QLabel* sub_ = nullptr;
};

class SearchBar : public QLineEdit {
    Q_OBJECT
public:
    // An empty placeholder means common.search.
    explicit SearchBar(const QString& placeholder = QString(), QWidget* parent = nullptr);
};

// A row of controls: no margins, spacing 8, in the current direction.
class ToolbarRow : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarRow(QWidget* parent = nullptr);
    void add_widget(QWidget* widget);
    void add_stretch();
    // A button with the object name and fixed width when given, at least 36 high.
    QPushButton* add_button(const QString& text, const QString& object_name = QString(),
                            int width = 0);
    QHBoxLayout* row() const { return row_; }

private:
    QHBoxLayout* row_ = nullptr;
};

class PageTitle : public QWidget {
    Q_OBJECT
public:
    explicit PageTitle(const QString& title, const QString& subtitle = QString(),
                       QWidget* parent = nullptr);
    QLabel* title_label() const { return title_; }
    QLabel* subtitle_label() const { return subtitle_; }  // null without a subtitle

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};

// A horizontal line exactly one pixel high.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);
};

// A small coloured label; the style (badge_green, badge_red, badge_blue,
// badge_yellow, badge_gray) is its object name.
class Badge : public QLabel {
    Q_OBJECT
public:
    explicit Badge(const QString& text, const QString& style = QStringLiteral("badge_blue"),
                   QWidget* parent = nullptr);
};

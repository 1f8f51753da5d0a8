#pragma once

// The main window's sidebar: the collapse toggle, the branch, one NavButton
// per entry this shop has, and the signed-in user with the logout button.
// It only shows things; the main window decides what they mean.

#include "ui/main_window/nav_items.h"

#include <QFrame>
#include <QHash>
#include <QString>

#include <vector>

class NavButton;
class QLabel;
class QPushButton;
class QWidget;

class Sidebar : public QFrame {
    Q_OBJECT
public:
    explicit Sidebar(const std::vector<NavItem>& items, QWidget* parent = nullptr);

    void set_expanded(bool expanded);
    bool is_expanded() const { return expanded_; }

    // "  📍 <name>", or nothing for an empty name.
    void set_branch(const QString& branch_name);
    // The avatar takes the first letter of `name` ("?" when empty).
    void set_user(const QString& name, const QString& role_label);
    // Entries the role may open are shown, the others hidden.
    void show_for_level(int role_level);
    void set_active(const QString& screen_key);
    // Labels and tooltips again from their translation keys.
    void relabel();

    NavButton* button(const QString& screen_key) const { return buttons_.value(screen_key); }
    const std::vector<NavButton*>& buttons() const { return ordered_; }
    QPushButton* toggle_button() const { return toggle_; }
    QPushButton* logout_button() const { return logout_; }
    QLabel* branch_label() const { return branch_label_; }
    QWidget* branch_panel() const { return branch_panel_; }
    QLabel* avatar() const { return avatar_; }
    QLabel* user_label() const { return user_; }
    QLabel* role_label() const { return role_; }

Q_SIGNALS:
    void screen_clicked(const QString& screen_key);
    void toggle_clicked();
    void logout_clicked();

private:
    QWidget* build_user_panel();

    std::vector<NavItem> items_;
    QHash<QString, NavButton*> buttons_;
    std::vector<NavButton*> ordered_;
    QPushButton* toggle_ = nullptr;
    QWidget* branch_panel_ = nullptr;
    QLabel* branch_label_ = nullptr;
    QLabel* avatar_ = nullptr;
    QLabel* user_ = nullptr;
    QLabel* role_ = nullptr;
    QPushButton* logout_ = nullptr;
    bool expanded_ = true;
};

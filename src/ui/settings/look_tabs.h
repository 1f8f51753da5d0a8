#pragma once
// The language and theme pickers: one button per language (the main window
// rebuilds every screen in the chosen one) and one button per theme, drawn
// in that theme's own colours and applied at once.

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

class LanguageTab : public QWidget {
    Q_OBJECT
public:
    explicit LanguageTab(QWidget* parent = nullptr);

    void choose(const QString& code);
    QPushButton* button(const QString& code) const;
    const QList<QPushButton*>& buttons() const { return buttons_; }

private:
    void mark_current();
    QList<QPushButton*> buttons_;
};

class ThemeTab : public QWidget {
    Q_OBJECT
public:
    explicit ThemeTab(QWidget* parent = nullptr);

    void choose(const QString& theme_id);
    QPushButton* button(const QString& theme_id) const;
    const QList<QPushButton*>& buttons() const { return buttons_; }
    QLabel* status_label() const { return status_; }

private:
    void restyle();
    QList<QPushButton*> buttons_;
    QLabel* status_ = nullptr;
};

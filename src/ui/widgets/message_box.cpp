/*
 * Shows the program's modal boxes. While a MessageBoxSeam is alive, each box is recorded and
 * answered from that seam's queue instead. The newest seam is held in g_seam, and each seam puts
 * back its predecessor when destroyed, so seams must end in reverse order of creation. Every
 * public function first works out its title, then checks g_seam. Only when there is no seam does
 * it build a QMessageBox in the current layout direction with translated buttons.
 */
#include "ui/widgets/message_box.h"

#include "core/i18n/i18n.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace ui {

namespace {
// The newest live seam, or null when boxes are shown for real. Only the seam's constructor and
// destructor set it.
MessageBoxSeam* g_seam = nullptr;
}  // namespace

// This is a friend of MessageBoxSeam, so the box functions can reach its private queue and record
// list. Callers check g_seam first, because it is dereferenced without a test.
struct SeamAccess {
    // Records the box and returns the queued answer, or `fallback` when none is queued.
    static QString answer(const ShownBox& box, const QString& fallback) {
        g_seam->shown_.push_back(box);
        if (g_seam->answers_.empty()) return fallback;
        // An answer is taken from the queue whatever the box kind. A queued "yes" consumed by
        // alert is gone before a later confirm can use it.
        QString a = g_seam->answers_.front();
        g_seam->answers_.pop_front();
        return a;
    }
};

// A second seam remembers the first and takes over until the second is destroyed.
MessageBoxSeam::MessageBoxSeam() : previous_(g_seam) { g_seam = this; }

MessageBoxSeam::~MessageBoxSeam() { g_seam = previous_; }

std::vector<ShownBox> MessageBoxSeam::shown(const QString& kind) const {
    std::vector<ShownBox> out;
    for (const ShownBox& b : shown_)
        if (b.kind == kind) out.push_back(b);
    return out;
}

namespace {

// Only an empty title falls back to the translated key; any title the caller gives is used as it
// is.
QString or_default(const QString& title, const char* key) {
    return title.isEmpty() ? i18n::tr(QString::fromLatin1(key)) : title;
}

// One OK button, for alert and info.
void show_simple(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                 const QString& message) {
    QMessageBox box(icon, title, message, QMessageBox::NoButton, parent);
    box.setLayoutDirection(i18n::get_direction());
    QPushButton* ok = box.addButton(i18n::tr("common.ok"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

bool confirm(QWidget* parent, const QString& message, const QString& title) {
    const QString t = or_default(title, i18n::tr_key("common.confirm"));
    // Only the exact answer "yes" gives true. "no", an empty string or any other queued text gives
    // false.
    if (g_seam)
        return SeamAccess::answer({QStringLiteral("confirm"), t, message}, QStringLiteral("no")) ==
               u"yes";
    QMessageBox box(QMessageBox::Question, t, message, QMessageBox::NoButton, parent);
    box.setLayoutDirection(i18n::get_direction());
    QPushButton* yes = box.addButton(i18n::tr("common.yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(i18n::tr("common.no"), QMessageBox::NoRole);
    // No is both the default and the escape button, so Enter and Escape both return false.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void alert(QWidget* parent, const QString& message, const QString& title) {
    const QString t = or_default(title, i18n::tr_key("common.error"));
    if (g_seam) {
        SeamAccess::answer({QStringLiteral("alert"), t, message}, QStringLiteral("ok"));
        return;
    }
    show_simple(parent, QMessageBox::Warning, t, message);
}

void info(QWidget* parent, const QString& message, const QString& title) {
    const QString t = or_default(title, i18n::tr_key("common.done"));
    if (g_seam) {
        SeamAccess::answer({QStringLiteral("info"), t, message}, QStringLiteral("ok"));
        return;
    }
    show_simple(parent, QMessageBox::Information, t, message);
}

std::optional<QString> ask_print_format(QWidget* parent, const QString& title) {
    const QString t = or_default(title, i18n::tr_key("common.print"));
    const QString text = i18n::tr("common.choose_layout");
    if (g_seam) {
        const QString a = SeamAccess::answer({QStringLiteral("print_format"), t, text},
                                             QStringLiteral("thermal"));
        // An answer of "" or any other text counts as cancelled and gives nullopt. With nothing
        // queued, the fallback "thermal" is returned.
        if (a == u"thermal" || a == u"a4") return a;
        return std::nullopt;
    }
    QMessageBox box(QMessageBox::Question, t, text, QMessageBox::NoButton, parent);
    box.setLayoutDirection(i18n::get_direction());
    QPushButton* thermal = box.addButton(i18n::tr("common.thermal_80"), QMessageBox::AcceptRole);
    QPushButton* a4 = box.addButton(i18n::tr("common.a4_page"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(i18n::tr("common.cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(thermal);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == thermal) return QStringLiteral("thermal");
    if (box.clickedButton() == a4) return QStringLiteral("a4");
    return std::nullopt;
}

QString choose(QWidget* parent, const QString& message, const std::vector<Choice>& choices,
               const QString& escape_key, const QString& title) {
    const QString t = or_default(title, i18n::tr_key("common.confirm"));
    if (g_seam) {
        const QString a = SeamAccess::answer({QStringLiteral("choice"), t, message}, escape_key);
        // A queued key that matches no choice is treated like closing the box. For example, "x"
        // queued against choices a and b returns escape_key.
        for (const Choice& c : choices)
            if (c.key == a) return a;
        return escape_key;
    }
    QMessageBox box(QMessageBox::Question, t, message, QMessageBox::NoButton, parent);
    box.setLayoutDirection(i18n::get_direction());
    std::vector<std::pair<QPushButton*, QString>> buttons;
    for (const Choice& c : choices) {
        QPushButton* b = box.addButton(c.label, QMessageBox::ActionRole);
        buttons.emplace_back(b, c.key);
        // If several choices share escape_key, the last of them ends up as the escape button.
        if (c.key == escape_key) box.setEscapeButton(b);
    }
    // The first choice is the default, so Enter presses it.
    if (!buttons.empty()) box.setDefaultButton(buttons.front().first);
    box.exec();
    for (const auto& [button, key] : buttons)
        if (box.clickedButton() == button) return key;
    // Reached when the box closed without one of the choice buttons being pressed.
    return escape_key;
}

}  // namespace ui

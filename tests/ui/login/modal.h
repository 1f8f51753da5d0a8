#pragma once

// Driving real modal dialogs and message boxes from a test: the action runs
// once the modal widget of the wanted type is up, from inside its own loop.
// Gives up after five seconds.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace modal {

// Runs `action` on the first modal widget of type T to become the active one
// (polling every 10 ms).
template <typename T>
void when_shown(std::function<void(T*)> action) {
    struct Poll : std::enable_shared_from_this<Poll> {
        std::function<void(T*)> action;
        int tries = 0;
        void tick() {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                action(w);
                return;
            }
            if (++tries > 500) return;
            auto self = this->shared_from_this();
            QTimer::singleShot(10, [self] { self->tick(); });
        }
    };
    auto poll = std::make_shared<Poll>();
    poll->action = std::move(action);
    QTimer::singleShot(0, [poll] { poll->tick(); });
}

// Clicks the button with this text in the next message box; records the
// box's title and text.
inline void click_in_next_box(const QString& button_text, QString* title = nullptr,
                              QString* text = nullptr) {
    when_shown<QMessageBox>([=](QMessageBox* box) {
        if (title) *title = box->windowTitle();
        if (text) *text = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button_text) {
                b->click();
                return;
            }
        box->reject();
    });
}

// The text of the default button of the next message box, then closes it with Escape.
inline void default_of_next_box(QString* default_text) {
    when_shown<QMessageBox>([=](QMessageBox* box) {
        if (box->defaultButton()) *default_text = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

}  // namespace modal

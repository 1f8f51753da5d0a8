#pragma once

// Shared pieces of the people, audit and routing screen tests: a real shop
// with real accounts (support/people.h), message boxes answered by a seam,
// modal dialogs driven from inside their own loop, and the camera that writes
// pictures to build/dev/shots/ and checks nothing is squeezed.

#include "core/i18n/i18n.h"
#include "support/people.h"
#include "support/ui/shots.h"
#include "ui/login/modal.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace peopleui {

// Every cell of one table row.
inline QStringList row_texts(const SmartTable* t, int row) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return out;
}

// The row whose first cell is `text`, or -1.
inline int find_row(const SmartTable* t, const QString& text) {
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0) && t->item(r, 0)->text() == text) return r;
    return -1;
}

class ScreenTest : public testsupport::PeopleTest {
protected:
    void TearDown() override {
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }
    QStringList shown(const char* kind) const {
        QStringList out;
        for (const ui::ShownBox& b : boxes.shown(QString::fromLatin1(kind))) out << b.message;
        return out;
    }
    QString last(const char* kind) const {
        const QStringList all = shown(kind);
        return all.isEmpty() ? QString() : all.last();
    }

    ui::MessageBoxSeam boxes;
};

}  // namespace peopleui

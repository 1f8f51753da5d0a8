/*
 * Helpers for the sign-in dialogs that mark fields in error and show texts line by line, each line
 * in its own direction. Their state lives on the widgets as dynamic properties: "invalid",
 * "error", and the plain text given to set_lines. Keeping that text lets shown_text return it
 * after the label holds HTML.
 */
#include "ui/login/dialog_text.h"

#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace login_ui {
namespace {
const char* const kPlainText = "plain_text";
}

void mark_field(QWidget* field, bool invalid) {
    if (!field) return;
    field->setProperty("invalid", invalid);
    // Clearing sets an empty style sheet, which also drops any other style set on the field
    // itself.
    field->setStyleSheet(invalid ? QStringLiteral("border: 1.5px solid #EF4444;") : QString());
}

bool is_marked(const QWidget* field) { return field && field->property("invalid").toBool(); }

void set_lines(QLabel* label, const QString& text) {
    const bool rtl = label->layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute keeps Left and Right from being mirrored, so the side follows the label's own
    // direction.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                        (rtl ? Qt::AlignRight : Qt::AlignLeft));
    label->setProperty(kPlainText, text);
    if (!text.contains(u'\n')) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return;
    }
    QString html;
    for (const QString& line : text.split(u'\n')) {
        if (line.isEmpty()) {
            // A blank line becomes a paragraph holding a non-breaking space so it keeps its
            // height.
            html += QStringLiteral("<p style=\"margin:0\">&nbsp;</p>");
            continue;
        }
        html += QStringLiteral("<p dir=\"%1\" style=\"margin:0\">%2</p>")
                    .arg(line.isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr"),
                         line.toHtmlEscaped());
    }
    label->setTextFormat(Qt::RichText);
    label->setText(html);
}

QString shown_text(const QLabel* label) {
    const QVariant given = label->property(kPlainText);
    return given.isValid() ? given.toString() : label->text();
}

void show_status(QLabel* label, const QString& text, bool error) {
    set_lines(label, text);
    label->setProperty("error", error);
    label->setStyleSheet(
        error
            ? QStringLiteral("color:#B91C1C; background:#FEE2E2; border-radius:6px; padding:6px;")
            : QStringLiteral("color:#047857; background:#D1FAE5; border-radius:6px; padding:6px;"));
    label->show();
}

}  // namespace login_ui

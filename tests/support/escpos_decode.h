#pragma once

// Reads an ESC/POS job back, so that tests can check what a printer would be
// told: the list of commands, and the picture its raster commands draw.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

struct EscPosCommand {
    QString name;       // "ESC @", "ESC a", "GS v 0", "GS k", "LF", "text", ...
    QByteArray params;  // the fixed parameter bytes that follow the command's letters
    QByteArray data;    // variable data: raster bits, barcode digits, text bytes
};

struct EscPosJob {
    std::vector<EscPosCommand> commands;
    QString error;  // empty when every byte was understood

    QStringList names() const;
    // The commands called `name`, in order.
    std::vector<EscPosCommand> all(const QString& name) const;
};

EscPosJob decode_escpos(const QByteArray& job);

// Every GS v 0 band of the job stacked top to bottom, black dots black and the
// rest white, as wide as the bands' byte width × 8. Null (with `error` set)
// when the job has no picture or its bands differ in width.
QImage decode_escpos_raster(const QByteArray& job, QString* error = nullptr);

}  // namespace testsupport

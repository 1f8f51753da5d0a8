#pragma once

#include <QString>
#include <stdexcept>

// The one family of errors a caller may show to a user. The message is kept
// exactly as worded (Arabic, or Arabic " / " English), so a screen can put it
// in an alert as it stands.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// Raised when the signed-in user's role does not allow an operation.
class PermissionError : public AppError {
public:
    using AppError::AppError;
};

// A failure reported by SQLite. `code()` is the primary result code
// (SQLITE_BUSY, SQLITE_CONSTRAINT, ...) so callers can tell a locked database
// from a refused row.
class DbError : public std::runtime_error {
public:
    DbError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code), message_(message) {}
    int code() const noexcept { return code_ & 0xff; }
    int extended_code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }
    bool is_busy() const noexcept;
    bool is_constraint() const noexcept;

private:
    int code_;
    QString message_;
};

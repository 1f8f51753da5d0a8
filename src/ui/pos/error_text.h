#pragma once

// The text of a failure as the cashier reads it: the message of a refusal
// (AppError) or of a database error, else the exception's own text.

#include "core/errors.h"

#include <QString>

#include <exception>

namespace pos_ui {

inline QString error_text(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

}  // namespace pos_ui

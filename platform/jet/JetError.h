#pragma once

#include <QString>

#include <stdexcept>

namespace jet {

// A failure of the database engine: the engine's error number and text, and
// the index of the row being stored when the failure concerns one row (-1 otherwise).
class Error final : public std::runtime_error {
public:
    Error(int number, const QString &description, int row = -1)
        : std::runtime_error(description.toStdString()), number_(number), description_(description), row_(row)
    {
    }

    int number() const { return number_; }
    QString description() const { return description_; }
    int row() const { return row_; }

private:
    int number_ = 0;
    QString description_;
    int row_ = -1;
};

// SQLite's codes for a database another connection holds locked.
constexpr int ErrBusy = 5;
constexpr int ErrLocked = 6;
// SQLite's code for a statement stopped by its progress callback.
constexpr int ErrInterrupted = 9;

// Error numbers the engine itself raises (the others are SQLite's result codes).
constexpr int ErrDatabaseExists = 3204;
constexpr int ErrTableMissing = 3078;
constexpr int ErrEngineUnavailable = 429;
constexpr int ErrTypeMismatch = 3464;
// The file cannot be opened: a link at its name that is not the user's own
// (platform/files/OwnLinks.h), or one of the user's that leads nowhere.
constexpr int ErrLinkRefused = 3051;

} // namespace jet

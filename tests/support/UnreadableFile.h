#pragma once
// Files that are there but cannot be read, for the cases that must leave
// them as they are: no read permission (mode 0200; for root only in an
// unprivileged child, ChildProcess.h), a folder, a FIFO that no one writes,
// and a regular file whose read fails (a link to /proc/self/mem, which
// gives EIO at its start).

#include <QByteArray>
#include <QString>
#include <ostream>

enum class Unreadable { NoReadPermission, Folder, Fifo, ReadError };

const char* unreadableName(Unreadable kind);
inline void PrintTo(Unreadable kind, std::ostream* os) { *os << unreadableName(kind); }

// Puts a thing of that kind at path; content is what it holds where it can
// hold something (the file of mode 0200, a file inside the folder).
void makeUnreadable(Unreadable kind, const QString& path, const QByteArray& content);
// Expects path to be just as makeUnreadable left it, byte for byte.
void expectUntouched(Unreadable kind, const QString& path, const QByteArray& content);

#pragma once
// The settings file "VLM3.ini" in the configuration folder: section "VLM3"
// with the main window's port choice and grid (the pose editor keeps its own
// keys in the same section), and section "Ports" naming the device of each
// port entry. Each writer reads the whole file, changes only its own keys
// and writes it back, so no writer loses another's keys. A file that could
// not be read at start-up is written by none of them until the program
// ends.

#include <QString>

namespace plat {
class IniFile;
class KeptFile;
}

// The main window's keys as read or to be written.
struct TMainSettings {
    int CommPort = 0;     // entry index of the port list (0 "OFF", n "COMn")
    bool Grid = false;    // GridSw ticked
    int GridWidth = 2;    // GridW
    int GridHeight = 2;   // GridH
};

// configDir() + "/VLM3.ini".
QString SettingsFilePath();
// The settings section "VLM3".
QString SettingsSection();

// Reads the four keys (defaults for a missing file or key, or a value that
// is not a number), then writes the file back unchanged, which creates it on
// the first run; a failed write is ignored. A file that is there but cannot
// be read is reported (ReportNotRead) and left as it is; *kept (when given)
// then keeps it so for as long as it lives: no later save of the program
// writes it, also when it has become readable or gone meanwhile (the main
// window holds it for the run).
TMainSettings LoadSettings(plat::KeptFile* kept = nullptr);
// Writes the four keys, keeping every other key. When the file cannot be
// written nothing is written (the old file stays whole) and false is
// returned with the reason in *error, without a message.
bool SaveSettings(const TMainSettings& settings, QString* error = nullptr);
// SaveSettings at the end of the program: a file that cannot be written is
// reported by the error box of ReportNotSaved.
bool SaveSettingsAtExit(const TMainSettings& settings);

// The error box (OK) of a configuration file that could not be written at
// the end of the program, so that what the run changed is not lost without
// a word: names the file and gives the reason (error as the platform's
// writer gives it: the path, ": " and the cause).
void ReportNotSaved(const QString& path, const QString& error);
// Its text.
QString NotSavedText(const QString& path, const QString& error);

// The warning box (OK) at start-up of a configuration file that is there but
// could not be read (error as IniFile::readError gives it): names the file
// and the reason, and says that the file is left as it is.
void ReportNotRead(const QString& path, const QString& error);
// Its text.
QString NotReadText(const QString& path, const QString& error);

// The device of port entry n ("COMn"): key "COMn" of section "Ports" when it
// is there and not empty, else "/dev/ttyUSB<n-1>"; empty for n below 1. The
// main window hands this to the serial component as its port resolver.
QString PortDevicePath(int n);

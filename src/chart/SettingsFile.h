#pragma once
// The settings file "VLM3.ini" in the configuration folder: section "VLM3"
// with the main window's port choice and grid (the pose editor keeps its own
// keys in the same section), and section "Ports" naming the device of each
// port entry. Each writer reads the whole file, changes only its own keys
// and writes it back, so no writer loses another's keys.

#include <QString>

namespace plat {
class IniFile;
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
// the first run; a failed write is ignored.
TMainSettings LoadSettings();
// Writes the four keys, keeping every other key. When the file cannot be
// written nothing is written and false is returned, without a message.
bool SaveSettings(const TMainSettings& settings);

// The device of port entry n ("COMn"): key "COMn" of section "Ports" when it
// is there and not empty, else "/dev/ttyUSB<n-1>"; empty for n below 1. The
// main window hands this to the serial component as its port resolver.
QString PortDevicePath(int n);

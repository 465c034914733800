#pragma once

#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace teskar::test {

// Sets (or with nothing, unsets) an environment variable for the object's life.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// True when dbus-daemon and gnome-keyring-daemon are installed.
bool secret_service_tools_installed();

// A private session bus of this test that starts no services on demand; the keyring
// daemon, once started on it, ends with it. This process's DBUS_SESSION_BUS_ADDRESS
// points at it for the object's life; child processes need address() passed on.
class PrivateSessionBus {
  public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return address_; }

    // GNOME Keyring's Secret Service on this bus, with an unlocked login keyring; true
    // once the bus names its owner (5 s at most). Asks the bus through a child process,
    // since GLib keeps one session connection per process.
    bool start_keyring() const;

  private:
    TempDir folder_;
    std::string address_;
    int pid_ = 0;
    std::optional<ScopedVariable> variable_;
};

}  // namespace teskar::test

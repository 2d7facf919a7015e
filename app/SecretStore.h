#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zelvic {

// Where secrets (the proxy password) live instead of the options file.
class TSecretStore {
  public:
    virtual ~TSecretStore() = default;
    // True when stored secrets outlive the session.
    virtual bool Persistent() const = 0;
    // The stored secret, or nothing when none is stored or the store is unreachable.
    virtual std::optional<std::string> Lookup(const std::string& key) = 0;
    // Stores (or, for an empty value, removes) the secret; false when it could not.
    virtual bool Store(const std::string& key, const std::string& value) = 0;
};

// Keeps secrets in memory for this process only.
class TSessionSecretStore : public TSecretStore {
  public:
    bool Persistent() const override { return false; }
    std::optional<std::string> Lookup(const std::string& key) override;
    bool Store(const std::string& key, const std::string& value) override;

  private:
    std::map<std::string, std::string> FValues;
};

// The desktop keyring (Secret Service through libsecret) when a session bus is
// reachable; otherwise a session-only store.
std::unique_ptr<TSecretStore> CreateDesktopSecretStore();

} // namespace zelvic

/*
 * Checks that the session store keeps secrets for its own lifetime, and that the desktop store
 * still works when its bus cannot be reached.
 */
#include "app/SecretStore.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace zelvic {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* FName;
    std::optional<std::string> FOld;
};

TEST(SecretStore, SessionStore) {
    TSessionSecretStore s;
    EXPECT_FALSE(s.Persistent());
    EXPECT_EQ(s.Lookup("k"), std::nullopt);
    EXPECT_TRUE(s.Store("k", "v"));
    EXPECT_EQ(s.Lookup("k"), "v");
    // Storing an empty value removes the entry: the next lookup gives nullopt, not an empty
    // string.
    EXPECT_TRUE(s.Store("k", ""));
    EXPECT_EQ(s.Lookup("k"), std::nullopt);
}

TEST(SecretStore, UnreachableKeyringFallsBackToTheSession) {
    for (const char* address : {"", "unix:path=/nonexistent/zelvic-test-bus"}) {
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address);
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent");
        auto s = CreateDesktopSecretStore();
        EXPECT_TRUE(s->Store("ProxyPassword", "pw")) << address;
        EXPECT_EQ(s->Lookup("ProxyPassword"), "pw") << address;
        EXPECT_FALSE(s->Persistent()) << address;
    }
}

} // namespace
} // namespace zelvic

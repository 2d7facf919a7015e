/*
 * Computes SHA-256 through an OpenSSL digest context that the constructor starts, Update feeds and
 * HexDigest finishes, so neither may be called after HexDigest.
 */
#include "app/Sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace zelvic {

struct TSha256::TState {
    EVP_MD_CTX* Context = nullptr;
    ~TState() { EVP_MD_CTX_free(Context); }
};

TSha256::TSha256() : FState(std::make_unique<TState>()) {
    FState->Context = EVP_MD_CTX_new();
    // FState is already built when this throws, so its destructor still frees the context.
    if (!FState->Context || EVP_DigestInit_ex(FState->Context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

TSha256::~TSha256() = default;

void TSha256::Update(const void* data, std::size_t size) {
    EVP_DigestUpdate(FState->Context, data, size);
}

std::string TSha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(FState->Context, digest, &size);
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: 0xA7 gives "a7".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

} // namespace zelvic

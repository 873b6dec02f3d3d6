/*
 * Holds the process's secret store behind a mutex. Each caller gets its own shared pointer, so a
 * store that is replaced meanwhile lives on until they drop it.
 */
#include "platform/secret_store.h"

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::shared_ptr<SecretStore> g_store;
}  // namespace

void SetSecretStore(std::shared_ptr<SecretStore> store) {
  std::lock_guard lock(g_mutex);
  g_store = std::move(store);
}

std::shared_ptr<SecretStore> CurrentSecretStore() {
  std::lock_guard lock(g_mutex);
  return g_store;
}

}  // namespace platform

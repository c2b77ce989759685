#pragma once
// Opening a URL (store pages, the privacy policy) outside the game.
#include <string>

namespace engine {

// Every call is traced as `url` {url}. Then, on the desktop:
//   - http:// and https:// addresses are handed to the system opener, but only when the host asked for it
//     (setOpenUrlsWithSystem); the opener is started directly with the address as its one argument, no
//     shell in between, and is not waited for;
//   - market:// links (app store pages on a device) are logged only;
//   - every other address (file://, javascript:, text with blanks or control characters) is refused with a
//     log line.
// Returns false for a refused address or when the opener could not be started.
bool openURL(const std::string& url);

// Off by default, so runs and tests never start a browser.
void setOpenUrlsWithSystem(bool enabled);
bool openUrlsWithSystem();
// The program started for an address, looked up on PATH; "xdg-open" by default.
void setSystemUrlOpener(const std::string& program);
const std::string& systemUrlOpener();

}  // namespace engine

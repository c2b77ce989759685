#include "bridge/ndk_helper.h"
#include "game_entry.h"

namespace game {

// The desktop's stand-in for the Java layer calling the native entry point: the same parse and dispatch,
// with the text already in UTF-8.
void deliverJavaMessage(const std::string& text) {
    NDKHelper::ReceiveMessageText(text);
}

}  // namespace game

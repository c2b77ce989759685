#include "game_entry.h"

namespace game {

void deliverJavaMessage(const std::string&) {}

}  // namespace game

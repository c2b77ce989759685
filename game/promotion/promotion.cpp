#include "promotion/promotion.h"

Promotion* Promotion::getInstance() {
    static Promotion* instance = new Promotion();
    return instance;
}

void Promotion::callForLinks() {}

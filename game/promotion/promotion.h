#pragma once
// Promotion: the process-wide cross-promotion state. Fetches the promotion configuration and pictures.
class Promotion {
public:
    static Promotion* getInstance();
    void callForLinks();

private:
    Promotion() = default;
};

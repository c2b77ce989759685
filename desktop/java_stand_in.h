#pragma once
// The desktop stand-in of the application's Java layer.
namespace desktop {

class JavaStandIn {
public:
    explicit JavaStandIn(bool simulated) : simulated_(simulated) {}
    void install() {}

private:
    bool simulated_;
};

}  // namespace desktop

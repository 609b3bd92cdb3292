// A stop flag that long work reads between its steps.
#pragma once

namespace zimbrel {

// Implemented by the network client, whose flag ends all work of an update run.
class Zatrzymanie {
  public:
    virtual ~Zatrzymanie() = default;
    // True once all work must end.
    virtual bool stop() const = 0;
};

}  // namespace zimbrel

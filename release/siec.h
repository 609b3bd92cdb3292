// The program's only HTTP client: ordered base addresses, passes with pauses, a stop flag.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/zatrzymanie.h"

namespace zimbrel {

// Transport settings; the defaults are the program's. Tests may shorten the limits or trust
// their own certificate authority.
struct UstawieniaSieci {
    std::string plikCA;              // certificate authorities to trust; empty: the system's
    long sekundyBezDanych = 20;      // longest wait for further data
    long sekundyTransferu = 900;     // longest whole transfer
};

class Siec : public Zatrzymanie {
public:
    explicit Siec(UstawieniaSieci ustawienia = {});
    ~Siec() override;
    Siec(const Siec&) = delete;
    Siec& operator=(const Siec&) = delete;

    // Server base addresses, most preferred first. Assigned only while no fetch runs.
    std::vector<std::string> adresy;

    // Index in `adresy` of the address that last delivered a body.
    std::int64_t dobry() const;
    void ustawDobry(std::int64_t i);

    // The stop flag: while set, a transfer in progress is cancelled and every fetch gives nothing.
    bool stop() const override;
    void ustawStop(bool s);

    // The whole body of `sciezka` under one of the addresses, or nothing. Tries every address
    // from `dobry` on, `przebiegi` times, with pauses of 0.5, 1, 2, 4... seconds between passes;
    // logs the last failure of every failed pass. Only status 200 with at most `limit` bytes counts.
    std::optional<std::string> pobierz(const std::string& sciezka, std::int64_t limit,
                                       std::int64_t przebiegi);

private:
    struct Wnetrze;
    std::unique_ptr<Wnetrze> w_;
    mutable std::mutex zamek_;
    std::int64_t dobry_ = 0;
    bool stop_ = false;
};

}  // namespace zimbrel

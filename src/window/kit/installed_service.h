#pragma once

#include <memory>

namespace quorvix {

// The one installed object of a service that a higher library fills in at
// start-up. `Service` derives from InstalledService<Service>; its own virtual
// methods answer what a program without that part answers, and a plain
// `Service` is the one in place until another is installed. Installing null
// puts a plain one back.
template <class Service> class InstalledService {
public:
    static Service &instance() { return *installed(); }
    static void install(std::shared_ptr<Service> service) {
        installed() = service ? std::move(service) : std::make_shared<Service>();
    }

private:
    static std::shared_ptr<Service> &installed() {
        static std::shared_ptr<Service> service = std::make_shared<Service>();
        return service;
    }
};

} // namespace quorvix

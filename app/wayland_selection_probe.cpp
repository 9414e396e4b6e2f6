#include "wayland_selection_probe.h"

#include <wayland-client.h>

#include <qpa/qplatformnativeinterface.h>
#include <QByteArray>
#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tembrix {

// Everything the probe holds on the compositor, on its own event queue, so
// that Qt's dispatching never sees its events and its roundtrips never run
// Qt's handlers.
struct WaylandSelectionProbe::Connection {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* displayOnQueue = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_data_device_manager* manager = nullptr;
    std::uint32_t managerVersion = 0;
    wl_data_device* device = nullptr;
    // The offer of the selection last announced, which the probe must
    // destroy; its contents are never read.
    wl_data_offer* selection = nullptr;
    bool announced = false;
    bool announcedData = false;

    ~Connection() {
        // Offers announced since the last roundtrip wait on the queue; their
        // selections take them over, and the last one goes below.
        if (device != nullptr) {
            wl_display_dispatch_queue_pending(display, queue);
        }
        if (selection != nullptr) {
            wl_data_offer_destroy(selection);
        }
        if (device != nullptr) {
            if (managerVersion >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) {
                wl_data_device_release(device);
            } else {
                wl_data_device_destroy(device);
            }
        }
        if (manager != nullptr) {
            wl_data_device_manager_destroy(manager);
        }
        if (seat != nullptr) {
            if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat)) >=
                WL_SEAT_RELEASE_SINCE_VERSION) {
                wl_seat_release(seat);
            } else {
                wl_seat_destroy(seat);
            }
        }
        if (registry != nullptr) {
            wl_registry_destroy(registry);
        }
        if (displayOnQueue != nullptr) {
            wl_proxy_wrapper_destroy(displayOnQueue);
        }
        if (queue != nullptr) {
            wl_event_queue_destroy(queue);
        }
    }

    bool Roundtrip() const { return wl_display_roundtrip_queue(display, queue) >= 0; }
};

namespace {

using Connection = WaylandSelectionProbe::Connection;

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& connection = *static_cast<Connection*>(data);
    // Desktops have one seat; with more, the first is also Qt's default one.
    if (connection.seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        connection.seat = static_cast<wl_seat*>(wl_registry_bind(
            registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
    } else if (connection.manager == nullptr &&
               std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
        connection.managerVersion = std::min<std::uint32_t>(version, 3);
        connection.manager = static_cast<wl_data_device_manager*>(wl_registry_bind(
            registry, name, &wl_data_device_manager_interface, connection.managerVersion));
    }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// A new offer comes before the selection or the drag that it belongs to.
void OnDataOffer(void* /*data*/, wl_data_device* /*device*/, wl_data_offer* /*offer*/) {}

void OnEnter(void* /*data*/, wl_data_device* /*device*/, std::uint32_t /*serial*/,
             wl_surface* /*surface*/, wl_fixed_t /*x*/, wl_fixed_t /*y*/, wl_data_offer* offer) {
    // Drags are Qt's business: the probe's copy of their offer goes at once.
    if (offer != nullptr) {
        wl_data_offer_destroy(offer);
    }
}

void OnLeave(void* /*data*/, wl_data_device* /*device*/) {}

void OnMotion(void* /*data*/, wl_data_device* /*device*/, std::uint32_t /*time*/, wl_fixed_t /*x*/,
              wl_fixed_t /*y*/) {}

void OnDrop(void* /*data*/, wl_data_device* /*device*/) {}

void OnSelection(void* data, wl_data_device* /*device*/, wl_data_offer* offer) {
    auto& connection = *static_cast<Connection*>(data);
    if (connection.selection != nullptr && connection.selection != offer) {
        wl_data_offer_destroy(connection.selection);
    }
    connection.selection = offer;
    connection.announced = true;
    connection.announcedData = offer != nullptr;
}

constexpr wl_data_device_listener kDataDeviceListener = {OnDataOffer, OnEnter, OnLeave,
                                                         OnMotion,    OnDrop,  OnSelection};

}  // namespace

std::unique_ptr<WaylandSelectionProbe> WaylandSelectionProbe::Create() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        return nullptr;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) {
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->display = static_cast<wl_display*>(
        native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    if (connection->display == nullptr) {
        return nullptr;
    }
    connection->queue = wl_display_create_queue(connection->display);
    if (connection->queue == nullptr) {
        return nullptr;
    }
    // Objects created through the wrapper deliver their events to the queue.
    connection->displayOnQueue =
        static_cast<wl_display*>(wl_proxy_create_wrapper(connection->display));
    if (connection->displayOnQueue == nullptr) {
        return nullptr;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(connection->displayOnQueue), connection->queue);
    connection->registry = wl_display_get_registry(connection->displayOnQueue);
    if (connection->registry == nullptr ||
        wl_registry_add_listener(connection->registry, &kRegistryListener, connection.get()) != 0 ||
        !connection->Roundtrip() || connection->seat == nullptr || connection->manager == nullptr) {
        return nullptr;
    }
    connection->device =
        wl_data_device_manager_get_data_device(connection->manager, connection->seat);
    if (connection->device == nullptr ||
        wl_data_device_add_listener(connection->device, &kDataDeviceListener, connection.get()) !=
            0 ||
        !connection->Roundtrip()) {
        return nullptr;
    }
    return std::unique_ptr<WaylandSelectionProbe>(new WaylandSelectionProbe(std::move(connection)));
}

WaylandSelectionProbe::WaylandSelectionProbe(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

WaylandSelectionProbe::~WaylandSelectionProbe() = default;

void WaylandSelectionProbe::BeforeWrite() {
    connection_->Roundtrip();
    connection_->announced = false;
    connection_->announcedData = false;
}

bool WaylandSelectionProbe::WriteTaken() {
    // The write went out before the roundtrip's request, so the compositor's
    // answer to it has arrived when the roundtrip returns.
    return connection_->Roundtrip() && connection_->announced && connection_->announcedData;
}

}  // namespace tembrix

// SPDX-License-Identifier: GPL-3.0-or-later
#include "datacontrolclipboard.h"

#include <QHash>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <wayland-client.h>

#include "ext-data-control-v1-client.h"
#include "logging.h"
#include "wlr-data-control-unstable-v1-client.h"

// The two protocols have the same messages under different names; the code below is written once over these.
#define TALVON_DATA_CONTROL_API(Name, p)                                                                               \
    struct Name                                                                                                        \
    {                                                                                                                  \
        using Manager = p##_manager_v1;                                                                                \
        using Device = p##_device_v1;                                                                                  \
        using Offer = p##_offer_v1;                                                                                    \
        using DeviceListener = p##_device_v1_listener;                                                                 \
        using OfferListener = p##_offer_v1_listener;                                                                   \
        static const wl_interface* ManagerInterface() { return &p##_manager_v1_interface; }                            \
        static Device* GetDevice(Manager* m, wl_seat* seat) { return p##_manager_v1_get_data_device(m, seat); }        \
        static void Destroy(Manager* m) { p##_manager_v1_destroy(m); }                                                 \
        static void Destroy(Device* d) { p##_device_v1_destroy(d); }                                                   \
        static void Destroy(Offer* o) { p##_offer_v1_destroy(o); }                                                     \
        static void Listen(Device* d, const DeviceListener* l, void* data) { p##_device_v1_add_listener(d, l, data); } \
        static void Listen(Offer* o, const OfferListener* l, void* data) { p##_offer_v1_add_listener(o, l, data); }    \
        static void Receive(Offer* o, const char* type, int fd) { p##_offer_v1_receive(o, type, fd); }                 \
    };

namespace datacontrol {

TALVON_DATA_CONTROL_API(ExtApi, ext_data_control)
TALVON_DATA_CONTROL_API(WlrApi, zwlr_data_control)

// What the compositor announces; names are registry names, 0 when absent.
struct Globals
{
    uint32_t ext = 0;
    uint32_t wlr = 0;
    uint32_t seat = 0;
};

void OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0)
        globals->ext = name;
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        globals->wlr = name;
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == 0)
        globals->seat = name; // the first seat is the user's
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

// The events of a data-control device, whichever protocol delivers them.
class DeviceEvents
{
public:
    virtual void OnDataOffer(void* offer) = 0;
    virtual void OnOfferType(void* offer, const char* type) = 0;
    virtual void OnSelection(void* offer) = 0;
    virtual void OnPrimarySelection(void* offer) = 0;
    virtual void OnFinished() = 0;

protected:
    ~DeviceEvents() = default;
};

// One bound manager and the device of the seat.
class Binding
{
public:
    virtual ~Binding() = default;
    virtual void Receive(void* offer, const char* type, int fd) = 0;
    virtual void DestroyOffer(void* offer) = 0;
};

template <typename Api> class BindingOf final : public Binding
{
public:
    BindingOf(typename Api::Manager* manager, wl_seat* seat, DeviceEvents* events)
        : m_manager(manager)
        , m_device(Api::GetDevice(manager, seat))
    {
        Api::Listen(m_device, &DeviceListener, events);
    }
    ~BindingOf() override
    {
        Api::Destroy(m_device);
        Api::Destroy(m_manager);
    }
    void Receive(void* offer, const char* type, int fd) override
    {
        Api::Receive(static_cast<typename Api::Offer*>(offer), type, fd);
    }
    void DestroyOffer(void* offer) override { Api::Destroy(static_cast<typename Api::Offer*>(offer)); }

private:
    static DeviceEvents* Events(void* data) { return static_cast<DeviceEvents*>(data); }
    static void DataOffer(void* data, typename Api::Device*, typename Api::Offer* offer)
    {
        Api::Listen(offer, &OfferListener, data);
        Events(data)->OnDataOffer(offer);
    }
    static void Selection(void* data, typename Api::Device*, typename Api::Offer* offer)
    {
        Events(data)->OnSelection(offer);
    }
    static void Finished(void* data, typename Api::Device*) { Events(data)->OnFinished(); }
    static void PrimarySelection(void* data, typename Api::Device*, typename Api::Offer* offer)
    {
        Events(data)->OnPrimarySelection(offer);
    }
    static void OfferType(void* data, typename Api::Offer* offer, const char* type)
    {
        Events(data)->OnOfferType(offer, type);
    }
    static constexpr typename Api::DeviceListener DeviceListener = {DataOffer, Selection, Finished, PrimarySelection};
    static constexpr typename Api::OfferListener OfferListener = {OfferType};

    typename Api::Manager* m_manager;
    typename Api::Device* m_device;
};

// The text types in the order they are preferred; STRING is Latin-1, the others are read as UTF-8.
QString BestTextType(const QStringList& types)
{
    static const QString preferred[] = {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                                        QStringLiteral("text/plain"), QStringLiteral("TEXT"), QStringLiteral("STRING")};
    for (const QString& wanted : preferred) {
        for (const QString& type : types) {
            if (QString(type).remove(u' ').compare(wanted, Qt::CaseInsensitive) == 0)
                return type;
        }
    }
    return QString();
}

bool ScanGlobals(wl_display* display, wl_registry* registry, Globals& globals)
{
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    return wl_display_roundtrip(display) >= 0 && globals.seat != 0 && (globals.ext != 0 || globals.wlr != 0);
}

} // namespace datacontrol

using namespace datacontrol;

struct DataControlClipboard::Private final : DeviceEvents
{
    DataControlClipboard* q = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    Globals globals;
    wl_seat* seat = nullptr;
    std::unique_ptr<Binding> binding;
    QString protocol;
    QSocketNotifier* displayNotifier = nullptr;
    bool started = false; // the selection already there at connect raises nothing
    bool lost = false;
    QHash<void*, QStringList> offers; // the types each live offer announced
    void* selection = nullptr;
    QString text;

    // The read under way.
    int readFd = -1;
    QSocketNotifier* pipeNotifier = nullptr;
    QTimer deadline;
    QByteArray received;
    QString readType;

    ~Private()
    {
        StopReading();
        if (binding) {
            for (auto it = offers.cbegin(); it != offers.cend(); ++it)
                binding->DestroyOffer(it.key());
        }
        binding.reset();
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    void OnDataOffer(void* offer) override { offers.insert(offer, {}); }
    void OnOfferType(void* offer, const char* type) override
    {
        auto it = offers.find(offer);
        if (it != offers.end())
            it->append(QString::fromUtf8(type));
    }
    void OnSelection(void* offer) override
    {
        StopReading();
        if (selection && selection != offer)
            DropOffer(selection);
        selection = offer;
        if (!started)
            return;
        if (!offer) {
            Finish(QString());
            return;
        }
        StartReading(offer);
    }
    // The mouse selection is not the clipboard.
    void OnPrimarySelection(void* offer) override
    {
        if (offer)
            DropOffer(offer);
    }
    void OnFinished() override { Lose("the seat's data device was withdrawn"); }

    void DropOffer(void* offer)
    {
        offers.remove(offer);
        binding->DestroyOffer(offer);
    }

    void Dispatch()
    {
        if (lost)
            return;
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return Lose("dispatch failed");
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return Lose("read failed");
        Flush();
    }

    void Flush()
    {
        if (!lost && wl_display_flush(display) < 0 && errno != EAGAIN)
            Lose("write failed");
    }

    void Lose(const char* what)
    {
        if (lost)
            return;
        lost = true;
        const int error = wl_display_get_error(display);
        qCWarning(lcPlatform,
                  "The connection to the compositor ended (%s%s%s): copies made in other windows are no "
                  "longer seen",
                  what, error ? ": " : "", error ? std::strerror(error) : "");
        if (displayNotifier)
            displayNotifier->setEnabled(false);
        StopReading();
    }

    void StartReading(void* offer)
    {
        const QString type = BestTextType(offers.value(offer));
        if (type.isEmpty()) {
            Finish(QString());
            return;
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            Finish(QString());
            return;
        }
        // Only this end waits for nothing: the sender writes at its own pace.
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        binding->Receive(offer, type.toUtf8().constData(), fds[1]);
        Flush();
        ::close(fds[1]);
        readFd = fds[0];
        readType = type;
        received.clear();
        pipeNotifier = new QSocketNotifier(readFd, QSocketNotifier::Read, q);
        QObject::connect(pipeNotifier, &QSocketNotifier::activated, q, [this] { ReadSome(); });
        deadline.start();
    }

    void ReadSome()
    {
        char chunk[64 * 1024];
        while (readFd >= 0) {
            const ssize_t got = ::read(readFd, chunk, sizeof chunk);
            if (got > 0) {
                if (received.size() + got > MaxTextBytes) {
                    qCInfo(lcPlatform, "A copied text over %lld bytes was refused",
                           static_cast<long long>(MaxTextBytes));
                    StopReading();
                    Finish(QString());
                    return;
                }
                received.append(chunk, got);
            } else if (got == 0) {
                const QString read =
                    readType == u"STRING" ? QString::fromLatin1(received) : QString::fromUtf8(received);
                StopReading();
                Finish(read);
                return;
            } else if (errno != EINTR) {
                if (errno == EAGAIN)
                    return;
                StopReading();
                Finish(QString());
                return;
            }
        }
    }

    void TimedOut()
    {
        qCInfo(lcPlatform, "A copy whose sender did not finish within %d ms was dropped", ReadDeadlineMs);
        StopReading();
        Finish(QString());
    }

    void StopReading()
    {
        deadline.stop();
        if (pipeNotifier) {
            // It may be the notifier whose signal runs now.
            pipeNotifier->setEnabled(false);
            pipeNotifier->deleteLater();
            pipeNotifier = nullptr;
        }
        if (readFd >= 0)
            ::close(readFd);
        readFd = -1;
        received = QByteArray();
    }

    void Finish(const QString& read)
    {
        text = read;
        // Raised from the event loop, never from inside libwayland's dispatch: the capture runs nested event loops,
        // which would dispatch the connection again from within.
        QMetaObject::invokeMethod(
            q, [clipboard = q] { emit clipboard->Changed(); }, Qt::QueuedConnection);
    }
};

DataControlClipboard::DataControlClipboard(std::unique_ptr<Private> priv, QObject* parent)
    : Clipboard(parent)
    , d(std::move(priv))
{
    d->q = this;
    d->deadline.setSingleShot(true);
    d->deadline.setInterval(ReadDeadlineMs);
    connect(&d->deadline, &QTimer::timeout, this, [this] { d->TimedOut(); });
    d->displayNotifier = new QSocketNotifier(wl_display_get_fd(d->display), QSocketNotifier::Read, this);
    connect(d->displayNotifier, &QSocketNotifier::activated, this, [this] { d->Dispatch(); });
}

DataControlClipboard::~DataControlClipboard() = default;

std::unique_ptr<DataControlClipboard> DataControlClipboard::Connect(QObject* parent)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->display = display;
    d->registry = wl_display_get_registry(display);
    if (!ScanGlobals(display, d->registry, d->globals))
        return nullptr;
    d->seat = static_cast<wl_seat*>(wl_registry_bind(d->registry, d->globals.seat, &wl_seat_interface, 1));
    // Version 1 of either: the mouse selection, which later versions add, is not wanted.
    if (d->globals.ext) {
        auto* manager =
            static_cast<ExtApi::Manager*>(wl_registry_bind(d->registry, d->globals.ext, ExtApi::ManagerInterface(), 1));
        d->binding = std::make_unique<BindingOf<ExtApi>>(manager, d->seat, d.get());
        d->protocol = QStringLiteral("ext_data_control_manager_v1");
    } else {
        auto* manager =
            static_cast<WlrApi::Manager*>(wl_registry_bind(d->registry, d->globals.wlr, WlrApi::ManagerInterface(), 1));
        d->binding = std::make_unique<BindingOf<WlrApi>>(manager, d->seat, d.get());
        d->protocol = QStringLiteral("zwlr_data_control_manager_v1");
    }
    // The selection already there arrives in this round trip and is only remembered.
    if (wl_display_roundtrip(display) < 0)
        return nullptr;
    d->started = true;
    return std::unique_ptr<DataControlClipboard>(new DataControlClipboard(std::move(d), parent));
}

bool DataControlClipboard::Offered()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_registry* registry = wl_display_get_registry(display);
    Globals globals;
    const bool offered = ScanGlobals(display, registry, globals);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

QString DataControlClipboard::Text() const
{
    return d->text;
}

QString DataControlClipboard::Protocol() const
{
    return d->protocol;
}

bool DataControlClipboard::Connected() const
{
    return !d->lost;
}

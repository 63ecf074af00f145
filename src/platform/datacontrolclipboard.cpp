// SPDX-License-Identifier: GPL-3.0-or-later
#include "datacontrolclipboard.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <algorithm>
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

// What a first look at the compositor finds; names are registry names, 0 when absent.
struct Globals
{
    uint32_t ext = 0;
    uint32_t wlr = 0;
    uint32_t seat = 0;
};

void OnScanGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0)
        globals->ext = name;
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        globals->wlr = name;
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == 0)
        globals->seat = name;
}

void OnScanGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener ScanListener = {OnScanGlobal, OnScanGlobalRemove};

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

// One bound manager and the device of one seat at a time.
class Binding
{
public:
    virtual ~Binding() = default;
    // Replaces the device there is.
    virtual void BindDevice(wl_seat* seat) = 0;
    virtual void DropDevice() = 0;
    virtual bool HasDevice() const = 0;
    virtual void Receive(void* offer, const char* type, int fd) = 0;
    virtual void DestroyOffer(void* offer) = 0;
};

template <typename Api> class BindingOf final : public Binding
{
public:
    BindingOf(typename Api::Manager* manager, DeviceEvents* events)
        : m_manager(manager)
        , m_events(events)
    {
    }
    ~BindingOf() override
    {
        DropDevice();
        Api::Destroy(m_manager);
    }
    void BindDevice(wl_seat* seat) override
    {
        DropDevice();
        m_device = Api::GetDevice(m_manager, seat);
        Api::Listen(m_device, &DeviceListener, m_events);
    }
    void DropDevice() override
    {
        if (m_device)
            Api::Destroy(m_device);
        m_device = nullptr;
    }
    bool HasDevice() const override { return m_device != nullptr; }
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
    DeviceEvents* m_events;
    typename Api::Device* m_device = nullptr;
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
    wl_registry_add_listener(registry, &ScanListener, &globals);
    return wl_display_roundtrip(display) >= 0 && globals.seat != 0 && (globals.ext != 0 || globals.wlr != 0);
}

// A seat the compositor announced.
struct Seat
{
    uint32_t global = 0;
    wl_seat* proxy = nullptr;
    QString name;         // as the compositor calls it, once told
    bool refused = false; // its device was withdrawn: not asked for again while this seat lasts
};

// Where the compositor's socket is: WAYLAND_DISPLAY as a path, or as a name in the runtime folder.
QString SocketPath()
{
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (display.startsWith(u'/'))
        return display;
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + display;
}

} // namespace datacontrol

using namespace datacontrol;

struct DataControlClipboard::Private final : DeviceEvents
{
    enum class State { Watching, NoSeat, Disconnected };

    DataControlClipboard* q = nullptr;
    // The connection, while there is one.
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    uint32_t extGlobal = 0;
    uint32_t wlrGlobal = 0;
    uint32_t managerGlobal = 0;
    std::unique_ptr<Binding> binding;
    QString protocol;
    QList<Seat> seats; // in the order announced
    wl_seat* deviceSeat = nullptr;
    QString firstSeatName; // the user's seat, watched again whenever it is there
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr; // on only while a flush waits for room
    // Taken as watching until the first connection says otherwise, so that a start that finds a seat tells nothing.
    State state = State::Watching;

    QHash<void*, QStringList> offers; // the types each live offer announced
    void* selection = nullptr;
    // Until the compositor has answered a sync sent after a new device, the selection it tells is what was there
    // already (some compositors tell an empty one, others nothing).
    wl_callback* bindSync = nullptr;
    QString text;

    // The read under way.
    int readFd = -1;
    QSocketNotifier* pipeNotifier = nullptr;
    QTimer deadline;
    QByteArray received;
    QString readType;

    // Waiting for a compositor again.
    QFileSystemWatcher* socketWatcher = nullptr;
    QTimer retry;

    ~Private() { Close(); }

    // Connects and binds; false, with nothing left open, when there is no compositor or it offers no data-control.
    bool Open()
    {
        display = wl_display_connect(nullptr);
        if (!display)
            return false;
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &RegistryListener, this);
        // The globals, then the seats' names.
        if (wl_display_roundtrip(display) < 0 || (extGlobal == 0 && wlrGlobal == 0) ||
            wl_display_roundtrip(display) < 0) {
            Close();
            UpdateState();
            return false;
        }
        // Version 1 of either: the mouse selection, which later versions add, is not wanted.
        if (extGlobal) {
            managerGlobal = extGlobal;
            binding = std::make_unique<BindingOf<ExtApi>>(
                static_cast<ExtApi::Manager*>(wl_registry_bind(registry, extGlobal, ExtApi::ManagerInterface(), 1)),
                this);
            protocol = QStringLiteral("ext_data_control_manager_v1");
        } else {
            managerGlobal = wlrGlobal;
            binding = std::make_unique<BindingOf<WlrApi>>(
                static_cast<WlrApi::Manager*>(wl_registry_bind(registry, wlrGlobal, WlrApi::ManagerInterface(), 1)),
                this);
            protocol = QStringLiteral("zwlr_data_control_manager_v1");
        }
        firstSeatName = seats.isEmpty() ? QString() : seats.front().name;
        ChooseSeat();
        // The selection already there arrives in this round trip and is only remembered; a device withdrawn at once
        // arrives here too.
        if (wl_display_roundtrip(display) < 0) {
            Close();
            UpdateState();
            return false;
        }
        const int fd = wl_display_get_fd(display);
        readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
        QObject::connect(readNotifier, &QSocketNotifier::activated, q, [this] { Dispatch(); });
        writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, q);
        writeNotifier->setEnabled(false);
        QObject::connect(writeNotifier, &QSocketNotifier::activated, q, [this] { Flush(); });
        UpdateState();
        return true;
    }

    void Close()
    {
        StopReading();
        DropDevice();
        binding.reset();
        for (const Seat& seat : std::as_const(seats))
            wl_seat_destroy(seat.proxy);
        seats.clear();
        extGlobal = wlrGlobal = managerGlobal = 0;
        for (QSocketNotifier** notifier : {&readNotifier, &writeNotifier}) {
            if (*notifier) {
                // It may be the notifier whose signal runs now.
                (*notifier)->setEnabled(false);
                (*notifier)->deleteLater();
                *notifier = nullptr;
            }
        }
        if (registry)
            wl_registry_destroy(registry);
        registry = nullptr;
        if (display)
            wl_display_disconnect(display);
        display = nullptr;
    }

    static void OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
    {
        auto* d = static_cast<Private*>(data);
        if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0) {
            d->extGlobal = name;
        } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
            d->wlrGlobal = name;
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
            // Version 2 tells the seat's name, by which the user's seat is known again when it returns.
            auto* proxy =
                static_cast<wl_seat*>(wl_registry_bind(d->registry, name, &wl_seat_interface, std::min(version, 2u)));
            wl_seat_add_listener(proxy, &SeatListener, d);
            d->seats.append({name, proxy, QString(), false});
            d->ChooseSeat();
        }
    }

    static void OnGlobalRemove(void* data, wl_registry*, uint32_t name)
    {
        auto* d = static_cast<Private*>(data);
        if (name == d->managerGlobal) {
            d->DropDevice();
            d->binding.reset();
            d->managerGlobal = 0;
            d->UpdateState();
            return;
        }
        for (qsizetype i = 0; i < d->seats.size(); ++i) {
            if (d->seats[i].global != name)
                continue;
            if (d->seats[i].proxy == d->deviceSeat)
                d->DropDevice();
            wl_seat_destroy(d->seats[i].proxy);
            d->seats.removeAt(i);
            d->ChooseSeat();
            return;
        }
    }

    static void OnSeatCapabilities(void*, wl_seat*, uint32_t) {}
    static void OnSeatName(void* data, wl_seat* proxy, const char* name)
    {
        auto* d = static_cast<Private*>(data);
        for (Seat& seat : d->seats) {
            if (seat.proxy == proxy)
                seat.name = QString::fromUtf8(name);
        }
        d->ChooseSeat();
    }

    static constexpr wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};
    static constexpr wl_seat_listener SeatListener = {OnSeatCapabilities, OnSeatName};

    // Watches the user's seat when it is there, else the first seat that has not withdrawn its device.
    void ChooseSeat()
    {
        if (!binding)
            return;
        const Seat* wanted = nullptr;
        for (const Seat& seat : std::as_const(seats)) {
            if (!seat.refused && !firstSeatName.isEmpty() && seat.name == firstSeatName) {
                wanted = &seat;
                break;
            }
        }
        for (const Seat& seat : std::as_const(seats)) {
            if (!wanted && !seat.refused)
                wanted = &seat;
        }
        wl_seat* target = wanted ? wanted->proxy : nullptr;
        if (target != deviceSeat || (target && !binding->HasDevice())) {
            DropDevice();
            if (target) {
                binding->BindDevice(target);
                deviceSeat = target;
                bindSync = wl_display_sync(display);
                wl_callback_add_listener(bindSync, &BindSyncListener, this);
                Flush();
            }
        }
        UpdateState();
    }

    static void OnBindSync(void* data, wl_callback* callback, uint32_t)
    {
        auto* d = static_cast<Private*>(data);
        wl_callback_destroy(callback);
        if (d->bindSync == callback)
            d->bindSync = nullptr;
    }
    static constexpr wl_callback_listener BindSyncListener = {OnBindSync};

    void DropDevice()
    {
        if (bindSync)
            wl_callback_destroy(bindSync);
        bindSync = nullptr;
        StopReading();
        if (binding) {
            for (auto it = offers.cbegin(); it != offers.cend(); ++it)
                binding->DestroyOffer(it.key());
            binding->DropDevice();
        }
        offers.clear();
        selection = nullptr;
        deviceSeat = nullptr;
    }

    void UpdateState()
    {
        const State now = !display                          ? State::Disconnected
                          : binding && binding->HasDevice() ? State::Watching
                                                            : State::NoSeat;
        if (now == state)
            return;
        const State before = state;
        state = now;
        if (now == State::NoSeat)
            qCWarning(lcPlatform, "The compositor has no seat whose clipboard can be watched: copies made in other "
                                  "windows are not seen until one is there");
        else if (now == State::Watching && before != State::Disconnected)
            qCInfo(lcPlatform, "Clipboard: watching a seat of the compositor again");
        // Told from the event loop, never from inside libwayland's dispatch.
        QMetaObject::invokeMethod(
            q, [clipboard = q] { emit clipboard->NoticeChanged(); }, Qt::QueuedConnection);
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
        if (bindSync)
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
    // The seat went, or the compositor will not give it to us: another seat is watched when there is one.
    void OnFinished() override
    {
        for (Seat& seat : seats) {
            if (seat.proxy == deviceSeat)
                seat.refused = true;
        }
        qCInfo(lcPlatform, "The compositor withdrew the clipboard of a seat");
        DropDevice();
        ChooseSeat();
    }

    void DropOffer(void* offer)
    {
        offers.remove(offer);
        binding->DestroyOffer(offer);
    }

    void Dispatch()
    {
        if (!display)
            return;
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return Disconnect("dispatch failed");
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return Disconnect("read failed");
        Flush();
    }

    // What cannot be written now is written when the socket has room.
    void Flush()
    {
        if (!display)
            return;
        if (wl_display_flush(display) >= 0) {
            if (writeNotifier)
                writeNotifier->setEnabled(false);
        } else if (errno == EAGAIN) {
            if (writeNotifier)
                writeNotifier->setEnabled(true);
        } else {
            // Possibly inside libwayland's dispatch: the connection is closed from the event loop.
            QMetaObject::invokeMethod(
                q, [this] { Disconnect("write failed"); }, Qt::QueuedConnection);
        }
    }

    void Disconnect(const char* what)
    {
        if (!display)
            return;
        const int error = wl_display_get_error(display);
        qCWarning(lcPlatform,
                  "The connection to the compositor ended (%s%s%s): copies made in other windows are not seen "
                  "until it is back",
                  what, error ? ": " : "", error ? std::strerror(error) : "");
        Close();
        UpdateState();
        WaitForCompositor();
    }

    void WaitForCompositor()
    {
        const QString socket = SocketPath();
        const QString folder = QFileInfo(socket).absolutePath();
        if (QFileInfo(folder).isDir() && !socketWatcher->directories().contains(folder))
            socketWatcher->addPath(folder);
        retry.start();
    }

    void TryReconnect()
    {
        if (display || !QFileInfo::exists(SocketPath()))
            return;
        if (!Open())
            return;
        retry.stop();
        if (!socketWatcher->directories().isEmpty())
            socketWatcher->removePaths(socketWatcher->directories());
        qCInfo(lcPlatform, "Clipboard: the compositor's %s again", qUtf8Printable(protocol));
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
        QObject::connect(pipeNotifier, &QSocketNotifier::activated, q, [this] { ReadAvailable(); });
        deadline.start();
    }

    // Reads what the pipe holds; true once the read is over (the text is in, or refused), false while the sender
    // still writes.
    bool ReadAvailable()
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
                    return true;
                }
                received.append(chunk, got);
            } else if (got == 0) {
                const QString read =
                    readType == u"STRING" ? QString::fromLatin1(received) : QString::fromUtf8(received);
                StopReading();
                Finish(read);
                return true;
            } else if (errno != EINTR) {
                if (errno == EAGAIN)
                    return false;
                StopReading();
                Finish(QString());
                return true;
            }
        }
        return true;
    }

    void TimedOut()
    {
        // The event loop may have been held up past the deadline while the whole text already waited in the pipe.
        if (ReadAvailable())
            return;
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
    d->deadline.setSingleShot(true);
    d->deadline.setInterval(ReadDeadlineMs);
    connect(&d->deadline, &QTimer::timeout, this, [this] { d->TimedOut(); });
    d->retry.setInterval(RetryMs);
    connect(&d->retry, &QTimer::timeout, this, [this] { d->TryReconnect(); });
    d->socketWatcher = new QFileSystemWatcher(this);
    connect(d->socketWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { d->TryReconnect(); });
}

DataControlClipboard::~DataControlClipboard() = default;

std::unique_ptr<DataControlClipboard> DataControlClipboard::Connect(QObject* parent)
{
    auto d = std::make_unique<Private>();
    Private* priv = d.get();
    std::unique_ptr<DataControlClipboard> clipboard(new DataControlClipboard(std::move(d), parent));
    priv->q = clipboard.get();
    if (!priv->Open())
        return nullptr;
    return clipboard;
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
    return d->state != Private::State::Disconnected;
}

bool DataControlClipboard::Watching() const
{
    return d->state == Private::State::Watching;
}

QString DataControlClipboard::Notice() const
{
    switch (d->state) {
    case Private::State::Watching:
        break;
    case Private::State::NoSeat:
        return QStringLiteral("Copies in other windows are not seen: the compositor has no seat to watch");
    case Private::State::Disconnected:
        return QStringLiteral("Copies in other windows are not seen: the connection to the compositor ended");
    }
    return QString();
}

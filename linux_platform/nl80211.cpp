// The nl80211 seam over libnl-genl-3.
#include "linux_platform/nl80211.h"
#include "linux_platform/scan_facts.h"

#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

// Talks to the kernel's nl80211 family over two sockets: one for commands and their answers, one
// for scan notifications, so that neither reader takes the other's messages. A command is built by
// request and sent by exchange, which hands each answer to a callback that parses it and adds to
// the caller's vector. A scan runs in order through nl80211TriggerScan, nl80211WaitScan and
// nl80211GetScan. The abort for a signal handler is prepared ahead, with a socket and message
// bytes of its own.
struct Nl80211 {
	nl_sock *requests;
	nl_sock *events; // the "scan" multicast group
	int family;
};

namespace
{

// Lives on exchange's stack and reaches the libnl callbacks by address; a callback that moves
// status off 1 ends the receive loop.
struct Exchange {
	int status = 1; // 1 while answers come, then 0 or -errno
	int (*onMessage)(nl_msg *msg, void *arg) = nullptr;
	void *arg = nullptr;
};

int onValid(nl_msg *msg, void *arg)
{
	Exchange *x = static_cast<Exchange *>(arg);
	return x->onMessage ? x->onMessage(msg, x->arg) : NL_OK;
}

// Serves both the end of a dump and the acknowledgement of a plain command.
int onFinish(nl_msg *, void *arg)
{
	static_cast<Exchange *>(arg)->status = 0;
	return NL_SKIP;
}

int onError(sockaddr_nl *, nlmsgerr *err, void *arg)
{
	static_cast<Exchange *>(arg)->status = err->error;
	return NL_STOP;
}

// Sends msg (consumed) and reads the answers up to the kernel's acknowledgement or error.
int exchange(Nl80211 *nl, nl_msg *msg, int (*onMessage)(nl_msg *, void *), void *arg)
{
	Exchange x;
	x.onMessage = onMessage;
	x.arg = arg;
	nl_cb *cb = nl_cb_alloc(NL_CB_DEFAULT);
	if (!cb) {
		nlmsg_free(msg);
		return -ENOMEM;
	}
	nl_cb_set(cb, NL_CB_VALID, NL_CB_CUSTOM, onValid, &x);
	nl_cb_set(cb, NL_CB_FINISH, NL_CB_CUSTOM, onFinish, &x);
	nl_cb_set(cb, NL_CB_ACK, NL_CB_CUSTOM, onFinish, &x);
	nl_cb_err(cb, NL_CB_CUSTOM, onError, &x);
	int sent = nl_send_auto(nl->requests, msg);
	nlmsg_free(msg);
	if (sent < 0) {
		nl_cb_put(cb);
		return -EIO;
	}
	bool interrupted = false;
	// One receive may bring only part of a dump, so reading goes on until a callback reports the
	// end.
	while (x.status > 0) {
		const int got = nl_recvmsgs(nl->requests, cb);
		interrupted |= got == -NLE_DUMP_INTR;
		// Here the receive failed without a callback noting it; unless status is set, the loop
		// would not end. libnl's codes are not errno values, hence -EIO.
		if (got < 0 && x.status > 0)
			x.status = interrupted ? -EINTR : -EIO;
	}
	// A dump during which the kernel's list changed may miss entries or repeat them.
	if (interrupted && x.status == 0)
		x.status = -EINTR;
	nl_cb_put(cb);
	return x.status;
}

// An ifindex of 0, which no interface has, leaves the attribute out. Null means that the message
// could not be built, which callers report as -ENOMEM.
nl_msg *request(Nl80211 *nl, uint8_t command, int flags, unsigned ifindex)
{
	nl_msg *msg = nlmsg_alloc();
	if (!msg)
		return nullptr;
	if (!genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, nl->family, 0, flags, command, 0) ||
	    (ifindex && nla_put_u32(msg, NL80211_ATTR_IFINDEX, ifindex) < 0)) {
		nlmsg_free(msg);
		return nullptr;
	}
	return msg;
}

// The attributes of a message, or false where it does not parse.
bool attributes(nl_msg *msg, nlattr **tb)
{
	if (!genlmsg_valid_hdr(nlmsg_hdr(msg), 0))
		return false;
	genlmsghdr *gnlh = static_cast<genlmsghdr *>(nlmsg_data(nlmsg_hdr(msg)));
	// tb needs NL80211_ATTR_MAX + 1 slots; those of absent attributes become null, which the
	// callers test.
	return nla_parse(tb, NL80211_ATTR_MAX, genlmsg_attrdata(gnlh, 0), genlmsg_attrlen(gnlh, 0),
	                 nullptr) == 0;
}

// On false *value keeps what it held, so a caller can set a default first, as onInterface does for
// iftype and wiphy.
bool u32Of(const nlattr *a, uint32_t *value)
{
	if (!a || nla_len(a) < 4)
		return false;
	*value = nla_get_u32(const_cast<nlattr *>(a));
	return true;
}

int onInterface(nl_msg *msg, void *arg)
{
	auto *out = static_cast<std::vector<WirelessInterface> *>(arg);
	nlattr *tb[NL80211_ATTR_MAX + 1];
	uint32_t ifindex, iftype = 0, wiphy = 0;
	// Some wireless devices, such as a P2P device, have no network interface and so no index to
	// survey by.
	if (!attributes(msg, tb) || !u32Of(tb[NL80211_ATTR_IFINDEX], &ifindex) ||
	    !tb[NL80211_ATTR_IFNAME])
		return NL_SKIP;
	u32Of(tb[NL80211_ATTR_IFTYPE], &iftype);
	u32Of(tb[NL80211_ATTR_WIPHY], &wiphy);
	WirelessInterface w{};
	w.ifindex = ifindex;
	w.wiphy = wiphy;
	const int len = nla_len(tb[NL80211_ATTR_IFNAME]);
	// The copy stops one byte short of IF_NAMESIZE, so a zero byte from the initialisation stays
	// behind the name.
	memcpy(w.name, nla_data(tb[NL80211_ATTR_IFNAME]),
	       len < IF_NAMESIZE - 1 ? len : IF_NAMESIZE - 1);
	w.iftype = iftype;
	// An access point reports its own network's name in the same attribute, so the SSID alone does
	// not prove an association.
	w.associated = iftype == NL80211_IFTYPE_STATION && tb[NL80211_ATTR_SSID] &&
	               nla_len(tb[NL80211_ATTR_SSID]) > 0;
	out->push_back(w);
	return NL_SKIP;
}

struct ChannelDump {
	unsigned wiphy;
	std::vector<uint32_t> *out;
};

// A split dump spreads one radio over many messages, so each call adds the channels it finds, and
// messages without bands are passed over.
int onWiphy(nl_msg *msg, void *arg)
{
	ChannelDump *dump = static_cast<ChannelDump *>(arg);
	nlattr *tb[NL80211_ATTR_MAX + 1];
	uint32_t wiphy;
	if (!attributes(msg, tb) || !u32Of(tb[NL80211_ATTR_WIPHY], &wiphy) ||
	    wiphy != dump->wiphy || !tb[NL80211_ATTR_WIPHY_BANDS])
		return NL_SKIP;
	nlattr *band;
	int bandsLeft;
	nla_for_each_nested(band, tb[NL80211_ATTR_WIPHY_BANDS], bandsLeft)
	{
		nlattr *bandAttrs[NL80211_BAND_ATTR_MAX + 1];
		if (nla_parse_nested(bandAttrs, NL80211_BAND_ATTR_MAX, band, nullptr) != 0 ||
		    !bandAttrs[NL80211_BAND_ATTR_FREQS])
			continue;
		nlattr *freq;
		int freqsLeft;
		nla_for_each_nested(freq, bandAttrs[NL80211_BAND_ATTR_FREQS], freqsLeft)
		{
			nlattr *f[NL80211_FREQUENCY_ATTR_MAX + 1];
			uint32_t mhz;
			// The kernel refuses a whole scan with -EINVAL over one disabled channel, so those are
			// left out along with the bands that the records do not know.
			if (nla_parse_nested(f, NL80211_FREQUENCY_ATTR_MAX, freq, nullptr) != 0 ||
			    !u32Of(f[NL80211_FREQUENCY_ATTR_FREQ], &mhz) ||
			    f[NL80211_FREQUENCY_ATTR_DISABLED] || bandOf(mhz) == BAND_OTHER)
				continue;
			dump->out->push_back(mhz);
		}
	}
	return NL_SKIP;
}

struct ScanDump {
	unsigned ifindex;
	std::vector<ScanEntry> *out;
	uint64_t now;
};

void bytesOf(const nlattr *a, std::vector<uint8_t> *to)
{
	if (a)
		to->assign(static_cast<const uint8_t *>(nla_data(a)),
		           static_cast<const uint8_t *>(nla_data(a)) + nla_len(a));
}

// Makes one ScanEntry of one BSS. Only a 6-byte BSSID is required; any other attribute that is
// absent or too short leaves the entry's initial value.
int onScanResult(nl_msg *msg, void *arg)
{
	ScanDump *dump = static_cast<ScanDump *>(arg);
	nlattr *tb[NL80211_ATTR_MAX + 1];
	nlattr *bss[NL80211_BSS_MAX + 1];
	uint32_t ifindex;
	if (!attributes(msg, tb) || !tb[NL80211_ATTR_BSS] ||
	    (u32Of(tb[NL80211_ATTR_IFINDEX], &ifindex) && ifindex != dump->ifindex) ||
	    nla_parse_nested(bss, NL80211_BSS_MAX, tb[NL80211_ATTR_BSS], nullptr) != 0)
		return NL_SKIP;
	if (!bss[NL80211_BSS_BSSID] || nla_len(bss[NL80211_BSS_BSSID]) != 6)
		return NL_SKIP;
	ScanEntry e;
	memcpy(e.bssid, nla_data(bss[NL80211_BSS_BSSID]), 6);
	u32Of(bss[NL80211_BSS_FREQUENCY], &e.frequency);
	uint32_t value;
	if (u32Of(bss[NL80211_BSS_SIGNAL_MBM], &value)) {
		e.hasSignal = true;
		// The attribute is read as unsigned but holds a signed number of hundredths of a dBm:
		// 4294961296 becomes -6000, which is -60 dBm.
		e.signalMbm = static_cast<int32_t>(value);
	}
	if (bss[NL80211_BSS_BEACON_INTERVAL] && nla_len(bss[NL80211_BSS_BEACON_INTERVAL]) >= 2)
		e.beaconInterval = nla_get_u16(bss[NL80211_BSS_BEACON_INTERVAL]);
	if (bss[NL80211_BSS_CAPABILITY] && nla_len(bss[NL80211_BSS_CAPABILITY]) >= 2)
		e.capability = nla_get_u16(bss[NL80211_BSS_CAPABILITY]);
	// value may still hold the signal, so it is compared only if the status was read.
	e.associated =
	        u32Of(bss[NL80211_BSS_STATUS], &value) && value == NL80211_BSS_STATUS_ASSOCIATED;
	// The kernel's boot-time stamp is preferred; otherwise the age is taken off the dump's clock.
	// At 5000000000 ns, an age of 200 ms gives 4800000000.
	if (bss[NL80211_BSS_LAST_SEEN_BOOTTIME] &&
	    nla_len(bss[NL80211_BSS_LAST_SEEN_BOOTTIME]) >= 8)
		e.lastSeenNs = nla_get_u64(bss[NL80211_BSS_LAST_SEEN_BOOTTIME]);
	else if (u32Of(bss[NL80211_BSS_SEEN_MS_AGO], &value))
		e.lastSeenNs = dump->now - static_cast<uint64_t>(value) * 1000000u;
	bytesOf(bss[NL80211_BSS_INFORMATION_ELEMENTS], &e.ies);
	bytesOf(bss[NL80211_BSS_BEACON_IES], &e.beaconIes);
	dump->out->push_back(std::move(e));
	return NL_SKIP;
}

int anySequence(nl_msg *, void *)
{
	return NL_OK;
}

struct ScanWait {
	unsigned ifindex;
	int result; // 1, 0, or -1 while waiting
};

// Events of other interfaces and other commands leave result at -1, so the wait goes on.
int onScanEvent(nl_msg *msg, void *arg)
{
	ScanWait *wait = static_cast<ScanWait *>(arg);
	genlmsghdr *gnlh = static_cast<genlmsghdr *>(nlmsg_data(nlmsg_hdr(msg)));
	nlattr *tb[NL80211_ATTR_MAX + 1];
	uint32_t ifindex;
	if (!attributes(msg, tb) || !u32Of(tb[NL80211_ATTR_IFINDEX], &ifindex) ||
	    ifindex != wait->ifindex)
		return NL_SKIP;
	if (gnlh->cmd == NL80211_CMD_NEW_SCAN_RESULTS)
		wait->result = 1;
	else if (gnlh->cmd == NL80211_CMD_SCAN_ABORTED)
		wait->result = 0;
	return NL_SKIP;
}

nl_sock *connected()
{
	nl_sock *sock = nl_socket_alloc();
	if (sock && genl_connect(sock) == 0)
		return sock;
	// A failed connect leaves a socket to free; after a failed allocation this is null, which
	// nl_socket_free accepts.
	nl_socket_free(sock);
	return nullptr;
}

} // namespace

// This clock counts time spent suspended, as the kernel's last-seen stamps do, so the two can be
// compared.
uint64_t nl80211BootNs()
{
	timespec now;
	clock_gettime(CLOCK_BOOTTIME, &now);
	return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

int nl80211Open(Nl80211 **handle)
{
	Nl80211 *nl = new Nl80211{connected(), connected(), -1};
	int group = -1;
	if (nl->requests && nl->events) {
		nl->family = genl_ctrl_resolve(nl->requests, NL80211_GENL_NAME);
		if (nl->family >= 0)
			group = genl_ctrl_resolve_grp(nl->requests, NL80211_GENL_NAME,
			                              NL80211_MULTICAST_GROUP_SCAN);
	}
	// A socket that failed to open leaves family at -1, so this one test covers every earlier
	// step.
	if (nl->family < 0 || group < 0 || nl_socket_add_membership(nl->events, group) != 0) {
		nl80211Close(nl);
		return -ENOENT;
	}
	nl_socket_disable_seq_check(nl->events);
	// The loops that empty this socket rely on a negative result once nothing is queued; a
	// blocking socket would hang them.
	nl_socket_set_nonblocking(nl->events);
	*handle = nl;
	return 0;
}

void nl80211Close(Nl80211 *nl)
{
	if (!nl)
		return;
	nl_socket_free(nl->requests);
	nl_socket_free(nl->events);
	delete nl;
}

int nl80211Interfaces(Nl80211 *nl, std::vector<WirelessInterface> *out)
{
	nl_msg *msg = request(nl, NL80211_CMD_GET_INTERFACE, NLM_F_DUMP, 0);
	return msg ? exchange(nl, msg, onInterface, out) : -ENOMEM;
}

int nl80211Channels(Nl80211 *nl, unsigned wiphy, std::vector<uint32_t> *out)
{
	nl_msg *msg = request(nl, NL80211_CMD_GET_WIPHY, NLM_F_DUMP, 0);
	if (!msg)
		return -ENOMEM;
	// The split dump is the one that carries every band's channels on large radios.
	if (nla_put_u32(msg, NL80211_ATTR_WIPHY, wiphy) < 0 ||
	    nla_put_flag(msg, NL80211_ATTR_SPLIT_WIPHY_DUMP) < 0) {
		nlmsg_free(msg);
		return -ENOMEM;
	}
	ChannelDump dump{wiphy, out};
	return exchange(nl, msg, onWiphy, &dump);
}

int nl80211TriggerScan(Nl80211 *nl, unsigned ifindex, const std::vector<uint32_t> &channels,
                       const uint8_t *ssid, size_t ssidLen)
{
	// Results of an earlier scan still queued would end the wait at once.
	nl_cb *drain = nl_cb_alloc(NL_CB_DEFAULT);
	if (drain) {
		while (nl_recvmsgs(nl->events, drain) >= 0)
			;
		nl_cb_put(drain);
	}
	nl_msg *msg = request(nl, NL80211_CMD_TRIGGER_SCAN, 0, ifindex);
	if (!msg)
		return -ENOMEM;
	// The empty SSID asks every network; the network's own name, those that hide it.
	nlattr *ssids = nla_nest_start(msg, NL80211_ATTR_SCAN_SSIDS);
	// Types 1 and 2 merely number the entries of the nest. With ssidLen 0 the second is left out
	// and ssid is not read.
	if (!ssids || nla_put(msg, 1, 0, "") < 0 ||
	    (ssidLen > 0 && nla_put(msg, 2, static_cast<int>(ssidLen), ssid) < 0)) {
		nlmsg_free(msg);
		return -ENOMEM;
	}
	nla_nest_end(msg, ssids);
	// Without this attribute the kernel scans every channel that it allows the radio.
	if (!channels.empty()) {
		nlattr *freqs = nla_nest_start(msg, NL80211_ATTR_SCAN_FREQUENCIES);
		bool put = freqs != nullptr;
		for (size_t i = 0; put && i < channels.size(); i++)
			put = nla_put_u32(msg, static_cast<int>(i + 1), channels[i]) == 0;
		if (!put) {
			nlmsg_free(msg);
			return -ENOMEM;
		}
		nla_nest_end(msg, freqs);
	}
	// The acknowledgement says only that the scan has started; its end comes later on the events
	// socket.
	return exchange(nl, msg, nullptr, nullptr);
}

int nl80211AbortScan(Nl80211 *nl, unsigned ifindex)
{
	nl_msg *msg = request(nl, NL80211_CMD_ABORT_SCAN, 0, ifindex);
	return msg ? exchange(nl, msg, nullptr, nullptr) : -ENOMEM;
}

// Does everything that allocates or can fail ahead of time, because a signal handler may not. The
// result does not depend on nl, so it stays usable after nl80211Close.
int nl80211PrepareAbort(Nl80211 *nl, unsigned ifindex, Nl80211Abort *out)
{
	nl_msg *msg = request(nl, NL80211_CMD_ABORT_SCAN, 0, ifindex);
	if (!msg)
		return -ENOMEM;
	nlmsghdr *header = nlmsg_hdr(msg);
	// What nl_send_auto would add: a request, without an acknowledgement to read.
	header->nlmsg_flags |= NLM_F_REQUEST;
	const uint32_t length = header->nlmsg_len;
	if (length > sizeof(out->bytes)) {
		nlmsg_free(msg);
		return -EMSGSIZE;
	}
	memcpy(out->bytes, header, length);
	nlmsg_free(msg);
	const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_GENERIC);
	// A zero port number addresses the kernel; once connected, send needs no destination.
	sockaddr_nl kernel{};
	kernel.nl_family = AF_NETLINK;
	if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&kernel), sizeof(kernel)) != 0) {
		const int error = errno;
		if (fd >= 0)
			close(fd);
		return -error;
	}
	// Set only when all has worked, since a descriptor of 0 or more tells nl80211SendAbort that
	// the message is ready.
	out->fd = fd;
	out->length = length;
	return 0;
}

// Makes a single send call, which POSIX allows in a signal handler, and does not block in it.
void nl80211SendAbort(const Nl80211Abort &abort)
{
	if (abort.fd >= 0)
		send(abort.fd, abort.bytes, abort.length, MSG_DONTWAIT);
}

// Returns 1 for new results, 0 for an aborted scan, -ECANCELED once stopFd has an event and
// -ETIMEDOUT when the time is spent.
int nl80211WaitScan(Nl80211 *nl, unsigned ifindex, int stopFd, int timeoutMs)
{
	ScanWait wait{ifindex, -1};
	nl_cb *cb = nl_cb_alloc(NL_CB_DEFAULT);
	if (!cb)
		return -ENOMEM;
	nl_cb_set(cb, NL_CB_VALID, NL_CB_CUSTOM, onScanEvent, &wait);
	// Notifications carry no sequence number of ours: a callback set of its own checks none.
	nl_cb_set(cb, NL_CB_SEQ_CHECK, NL_CB_CUSTOM, anySequence, nullptr);
	timespec start;
	clock_gettime(CLOCK_MONOTONIC, &start);
	int result = -ETIMEDOUT;
	for (;;) {
		// Queued events are read before the clock is checked, so an end that has already arrived
		// counts even with a timeout of 0.
		while (wait.result < 0 && nl_recvmsgs(nl->events, cb) >= 0)
			;
		if (wait.result >= 0) {
			result = wait.result;
			break;
		}
		timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		// The nanosecond part may be negative: from 10.9 s to 12.1 s is 2000 - 800 = 1200 ms.
		const long spent = (now.tv_sec - start.tv_sec) * 1000 +
		                   (now.tv_nsec - start.tv_nsec) / 1000000;
		if (spent >= timeoutMs)
			break;
		pollfd fds[2] = {{nl_socket_get_fd(nl->events), POLLIN, 0}, {stopFd, POLLIN, 0}};
		// Only the remaining time is waited for, so signals and other interfaces' events do not
		// lengthen the whole wait.
		if (poll(fds, 2, static_cast<int>(timeoutMs - spent)) < 0 && errno != EINTR)
			break;
		if (fds[1].revents) {
			result = -ECANCELED;
			break;
		}
	}
	nl_cb_put(cb);
	return result;
}

// Repeats a dump that the kernel reports as interrupted, up to three times; other errors end it at
// once. After a failure, out may still hold entries of the last try.
int nl80211GetScan(Nl80211 *nl, unsigned ifindex, std::vector<ScanEntry> *out)
{
	constexpr int TRIES = 3;
	const size_t had = out->size();
	int result = -EINTR;
	for (int attempt = 0; attempt < TRIES && result == -EINTR; attempt++) {
		// Drops a broken try's entries but keeps the caller's: with 5 there before and 12 added,
		// the size returns to 5.
		out->resize(had);
		ScanDump dump{ifindex, out, nl80211BootNs()};
		nl_msg *msg = request(nl, NL80211_CMD_GET_SCAN, NLM_F_DUMP, ifindex);
		result = msg ? exchange(nl, msg, onScanResult, &dump) : -ENOMEM;
	}
	return result;
}

// The result codes of the adapter layer, from the handle entries down to the event channel.
#ifndef WLAN_ADAPTER_RESULTS_H
#define WLAN_ADAPTER_RESULTS_H

constexpr int RESULT_OK = 0;
// A refused handle, a failed driver call, or a step that failed.
constexpr int RESULT_FAILED = -1;
constexpr int RESULT_CHANNEL_CLOSED = -2;
// Minus ENOMEM: a SET_GET exchange too large, or no memory for it.
constexpr int RESULT_NO_MEMORY = -12;
// Minus EINVAL: no control socket.
constexpr int RESULT_NO_SOCKET = -22;

#endif

/*
 * Fixed English sentences for failures of the server connection, used as the text of an
 * ApiException by the response and command checks. Being inline constexpr, each constant can be
 * included in many source files and still be one object.
 */
#pragma once

// Texts of the server connection shown to users as they stand.
namespace brovana::messages {

inline constexpr const char* enterApiUrl = "Enter an API URL such as http://10.0.2.2:4001.";
inline constexpr const char* useHttps = "Use an https:// server address. Plain http:// works only "
                                        "for localhost or the emulator (10.0.2.2).";
inline constexpr const char* enterServerAddress = "Enter your restaurant API server address.";
inline constexpr const char* serverChanged =
    "The server changed while the request was running. Try again.";
// Stands for a body that cannot be decoded or parsed as JSON; invalidRecord is for JSON that
// parsed but is not an object.
inline constexpr const char* invalidResponse = "The API returned an invalid response.";
inline constexpr const char* invalidRecord = "The API returned an invalid record.";
inline constexpr const char* accountChanged = "The workspace account changed. Sign in again.";
inline constexpr const char* invalidHeaderValue =
    "The request could not be sent because one of its values holds a line break.";
inline constexpr const char* changeNotStored =
    "This change could not be saved on the device. Restore device storage before trying again.";
inline constexpr const char* invalidRequestText =
    "The request could not be sent because one of its texts is not valid UTF-8.";
// Used when an answer did arrive but lacks the proof validateAcknowledgement asks for.
inline constexpr const char* changeNotConfirmed =
    "The server did not confirm this change. Review pending changes before trying again.";

} // namespace brovana::messages

"""The rights a simulated device reports for the account that logged in, in
named fields of its device information (see PROTOCOL.md).

The account the face knows is the device's own administrator, and a real
device's administrator holds every right on every channel: live view,
playback, backup and PTZ, each an allowed-at-all flag, a mask for channels
0-31 and eight more mask words for channels 32-287. A test that needs fewer
rights names the fields it changes in the face's "device_info", e.g.
{"UserPreview": 0} or {"PreviewChannel": 5}.
"""

# (allowed-at-all flag, channels 0-31, channels 32 and above) per operation.
OPERATIONS = (
    ('UserPreview', 'PreviewChannel', 'PreviewChannel_EX'),
    ('UserPlayBack', 'PlayBackChannel', 'PlayBackChannel_EX'),
    ('UserBackup', 'BackupChannel', 'BackupChannel_EX'),
    ('UserPtzControl', 'PtzControlChannel', 'PtzControlChannel_Ex'),
)
ALL_CHANNELS = 0xFFFFFFFF
EXTENSION_WORDS = 8


def administrator_rights():
    """Every operation allowed on every channel."""
    info = {}
    for flag, mask, extension in OPERATIONS:
        info[flag] = 1
        info[mask] = ALL_CHANNELS
        info[extension] = [ALL_CHANNELS] * EXTENSION_WORDS
    return info

"""A PoE switch's clock as its date-time API keeps it. The switch holds UTC and
one fixed offset from it, with no summer-time rules of its own: a DateTime/Set
gives the local date and time with its "time_zone", the offset from UTC in
force for them ("GMT+8:00", "GMT-2:30", "GMT"); the switch takes its UTC (what
its logs and NTP run on) as that local time minus the offset, and a
DateTime/Get answers its UTC plus the offset.

State keys, in the dict of the face that serves the paths:
  switch_date, switch_time  a clock that stands still at this date and time
                            (None: a running clock)
  switch_date_format        "YYYY-MM-DD", "DD/MM/YYYY", anything else MM/DD/YYYY
  switch_offset_s           the switch's UTC minus the host's (seconds)
  switch_zone               the offset text of the last Set; None: the switch
                            shows the host's own local time
  switch_utc                the UTC (seconds since 1970) the last Set gave it
"""
import calendar
import re
import time

DEFAULTS = {
    'switch_date': None,
    'switch_time': None,
    'switch_date_format': 'YYYY-MM-DD',
    'switch_offset_s': 0,
    'switch_zone': None,
    'switch_utc': None,
}

_ZONE = re.compile(r'^GMT(?:([+-])(\d{1,2}):(\d{2}))?$')


def _date_format(state):
    return {'YYYY-MM-DD': '%Y-%m-%d', 'DD/MM/YYYY': '%d/%m/%Y'}.get(state['switch_date_format'], '%m/%d/%Y')


def zone_offset(text):
    """Seconds east of UTC of a "time_zone" text; None when it is not one."""
    m = _ZONE.match(text or '') if isinstance(text, str) else None
    if not m:
        return None
    if not m.group(1):
        return 0
    hours, minutes = int(m.group(2)), int(m.group(3))
    if hours > 14 or minutes > 59:
        return None
    return (1 if m.group(1) == '+' else -1) * (hours * 3600 + minutes * 60)


def get(state):
    fmt = state['switch_date_format']
    if state['switch_date'] is not None:
        return {'date_format': fmt, 'date': state['switch_date'], 'time': state['switch_time']}
    utc = time.time() + int(state['switch_offset_s'])
    offset = zone_offset(state['switch_zone'])
    shown = time.gmtime(utc + offset) if offset is not None else time.localtime(utc)
    return {'date_format': fmt, 'date': time.strftime(_date_format(state), shown),
            'time': time.strftime('%H:%M:%S', shown)}


def set_clock(state, data):
    """Takes a DateTime/Set's data; the error text of a refusal, or None."""
    if not isinstance(data, dict):
        return 'data'
    offset = zone_offset(data.get('time_zone'))
    if offset is None:
        return 'time_zone'
    try:
        local = time.strptime('%s %s' % (data.get('date'), data.get('time')), _date_format(state) + ' %H:%M:%S')
    except (TypeError, ValueError):
        return 'date'
    utc = calendar.timegm(local) - offset
    state.update({'switch_date': None, 'switch_time': None, 'switch_zone': data['time_zone'], 'switch_utc': utc,
                  'switch_offset_s': int(round(utc - time.time()))})
    return None

// The embedded device UI: talks to the program only through the web channel
// object "ydWebConext" (parameters, reports, live pictures, files). What the
// operator sees is in words; the console keeps a short trace of each message
// for the program's own diagnostics.
"use strict";
var PAGES = [[502, "Device information"], [505, "Users"], [524, "General"], [525, "Maintenance"],
  [558, "Device ID"], [503, "Disks"], [504, "Serial port"], [510, "PTZ"], [868, "PTZ schedule"],
  [701, "Channel information"], [597, "Analog channels"], [573, "Channel names on screen"], [715, "Live view"],
  [587, "Image"], [592, "Lens shading"], [711, "Fisheye"], [714, "Focus"], [516, "Motion detection"],
  [723, "PIR detection"], [582, "Video tampering"], [518, "Alarm inputs"], [808, "Alarm inputs and outputs"],
  [818, "Alarm input and output management"], [517, "Exception alarms"], [549, "FTP"], [866, "FTP schedule"],
  [529, "Platform access"], [709, "E-platform"], [722, "GB28181 platform"], [589, "Protocols"],
  [713, "Switch"], [556, "Automatic upgrade"], [521, "Restore defaults"]];
// Pages read otherwise than as their current settings: the read's type and data.
var PAGE_READS = {502: [900, "{}"]};
// Pages that are a choice rather than settings the device holds: what the
// operator chooses when the device has nothing to read.
var CHOICES = {521: {note: "Choose what to restore to the factory settings, then save.",
  data: {DisplaySet_flag: 0, RecordSet_flag: 0, NetworkSet_flag: 0, AlarmSet_flag: 0, DeviceSet_flag: 0,
    SystemSet_flag: 0, AdvanceSet_flag: 0, IntelligentSet_flag: 0, Pairing_flag: 0}}};
// Channel states of the channel status report.
// The report carries a signed byte: 255 arrives as -1.
var CH_STATES = {2: "Online", 3: "Connecting", 6: "Sleeping", 7: "Privacy mode", 255: "Not configured", "-1": "Not configured"};
// Connection states the program passes on (the login reply's SubType codes).
var LINK_STATES = {2: "Connection failed", 3: "Reconnecting", 104: "Wrong user name or password",
  106: "No permission", 107: "Blocked by the IP filter", 108: "Too many users", 110: "User disabled",
  111: "Password must be changed", 112: "Closed by the device", 113: "Address blocked"};
// Firmware upgrade states the program passes on.
var UPGRADE_STATES = {"upgrade close": "Upgrade stopped", "upgrade ok": "Upgrade finished",
  "read file error": "Could not read the firmware file", "invalid file": "Not a firmware file for this device",
  "percent": "Upgrading", "version error": "The firmware version does not fit this device",
  "upgrading": "Upgrading", "version same": "The device has this firmware already",
  "language error": "The firmware language does not fit this device",
  "user interface": "The firmware does not fit this device's interface",
  "write flash progress": "Writing the firmware", "ipc upgrade percent": "Upgrading cameras",
  "ipc upgrade success": "Camera upgraded", "ipc upgrade error": "A camera could not be upgraded",
  "ipc upgrade fail": "A camera could not be upgraded", "ipc upgrade unknown error": "A camera could not be upgraded",
  "unknown error": "The upgrade failed", "no camera chosen": "Choose the cameras to upgrade first"};
// Words of parameter keys: whole keys first, then their parts.
var KEY_WORDS = {DeviceName: "Device name", DeviceID: "Device ID", ChnName: "Channel name", ChName: "Channel name",
  RecordSet_flag: "Recording settings", DisplaySet_flag: "Display settings", NetworkSet_flag: "Network settings",
  AlarmSet_flag: "Alarm settings", DeviceSet_flag: "Device settings", SystemSet_flag: "System settings",
  AdvanceSet_flag: "Advanced settings", IntelligentSet_flag: "Intelligent settings", Pairing_flag: "Pairing",
  IpAddr: "IP address", NtpServAddr: "NTP server", vgaresolution: "VGA resolution", TimeZone_EX: "Time zone",
  hybirdEnable: "Hybrid mode", MacAddr: "MAC address", NetMask: "Subnet mask", GateWay: "Gateway"};
var PART_WORDS = {ch: "channel", chn: "channel", rec: "record", hdd: "disk", ptz: "PTZ", ip: "IP", osd: "OSD",
  ftp: "FTP", dst: "DST", io: "I/O", ipc: "camera", md: "motion", pir: "PIR", id: "ID", num: "number",
  cnt: "count", en: "enable", sw: "switch", addr: "address", pwd: "password", ver: "version", ntp: "NTP",
  sn: "serial number", url: "URL", dhcp: "DHCP", ddns: "DDNS", upnp: "UPnP", p2p: "P2P", wifi: "Wi-Fi",
  ipv6: "IPv6", av: "AV", tv: "TV", ae: "AE", af: "AF", ir: "IR", mtu: "MTU", sec: "seconds", gb: "GB28181", serv: "server", https: "HTTPS", http: "HTTP", int: "internal", ext: "external", dev: "device"};
var ctx = null, init = {}, chRows = {}, lastStatus = {}, chosen = {};
var form = {page: 0, data: null};
function $(id) { return document.getElementById(id); }
function log(t) { console.log(t); }
function toClient(obj) { ctx.recvJsonData(JSON.stringify(obj)); }
function param(message, type, opt, data) {
  ctx.recvMsgFromWeb(JSON.stringify({message: message, type: type, optType: opt, data: data || ""}));
}
function pageName(id) {
  for (var i = 0; i < PAGES.length; i++) if (PAGES[i][0] === id) return PAGES[i][1];
  return id === 161121 ? "camera parameter file" : "device";
}
// How the messages name a page's settings where "the <page> settings" reads badly.
var SETTINGS_NAMES = {502: "the device information", 503: "the disk information", 521: "the factory settings",
  701: "the channel information", 161121: "the device's settings file"};
function settingsName(id) {
  if (SETTINGS_NAMES[id]) return SETTINGS_NAMES[id];
  var n = pageName(id);
  // "FTP" stays as it is, "Motion detection" reads "motion detection".
  var lower = n === "device" || /^[A-Z][a-z]/.test(n) ? n.charAt(0).toLowerCase() + n.substring(1) : n;
  return "the " + lower + " settings";
}
function say(id, text, ok) {
  var el = $(id);
  el.textContent = text;
  el.className = "result" + (ok === true ? " ok" : ok === false ? " bad" : "");
}
function show(page) {
  var secs = document.querySelectorAll(".page"), btns = document.querySelectorAll("#tabs button");
  for (var i = 0; i < secs.length; i++) secs[i].classList.toggle("on", secs[i].id === "page-" + page);
  for (var j = 0; j < btns.length; j++) btns[j].classList.toggle("on", btns[j].dataset.page === page);
  if (page !== "live" && ctx) toClient({msgID: 2});
}
function liveUrl(ch) {
  return "http://" + init.ip + ":" + init.port + "/action?ch=" + ch + ",streamType=1,w=300,h=250,t=" +
    Date.now() + ",token=" + init.token + ",end";
}
function openLive() { $("live").src = liveUrl(parseInt($("livech").value, 10) || 0); log("live open " + $("livech").value); }

// ---- times ----
function two(n) { return (n < 10 ? "0" : "") + n; }
function dateText(d) {
  return d.getFullYear() + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate()) + " " + two(d.getHours()) + ":" +
    two(d.getMinutes()) + ":" + two(d.getSeconds());
}
// A picture time in microseconds since the epoch, as the local date and time.
function pictureTime(us) {
  var n = Number(us);
  if (!isFinite(n) || n <= 0) return "No picture yet";
  return dateText(new Date(Math.floor(n / 1000)));
}
// A report's alarm time "yyyy-mm-dd-hh-mm-ss"; empty when the device left it unset.
function alarmTime(t) {
  var p = String(t || "").split("-").map(function (x) { return parseInt(x, 10); });
  if (p.length !== 6 || !(p[0] > 0) || !(p[1] > 0)) return "";
  return p[0] + "-" + two(p[1]) + "-" + two(p[2]) + " " + two(p[3]) + ":" + two(p[4]) + ":" + two(p[5]);
}

// ---- status ----
function channelState(c) {
  var s = CH_STATES[c.CurChnState] || "Offline";
  if (c.VLossState && (c.CurChnState === 2 || c.CurChnState === 3)) s = "Video loss";
  return s;
}
function channelList(mask, count) {
  var out = [];
  for (var i = 0; i < Math.min(count || 32, 32); i++) if ((mask >>> i) & 1) out.push(i + 1);
  return out;
}
function onChannels(text, list) { return list.length ? text + " " + list.join(", ") : ""; }
function deviceStatusText(d) {
  var n = Object.keys(chRows).length || 32, parts = [];
  var rec = channelList(d.RecordStatus, n), md = channelList(d.MotionStatus, n);
  var io = channelList(d.IOStatus, 32), vl = channelList(d.VLossStatus, n);
  parts.push(rec.length ? onChannels(rec.length > 1 ? "Recording on channels" : "Recording on channel", rec) : "Not recording");
  parts.push(md.length ? onChannels(md.length > 1 ? "motion on channels" : "motion on channel", md) : "no motion");
  if (io.length) parts.push(onChannels(io.length > 1 ? "alarm inputs" : "alarm input", io) + " active");
  if (vl.length) parts.push(onChannels("video loss on channel" + (vl.length > 1 ? "s" : ""), vl));
  var disks = (Array.isArray(d.HddStatus) ? d.HddStatus : []).filter(function (x) { return x; }).length;
  parts.push(disks ? disks + (disks > 1 ? " disks" : " disk") : "no disk");
  var t = alarmTime(d.AlarmTime);
  return parts.join(", ") + (t ? " (" + t + ")" : "");
}
function lastAlarmText(d) {
  if (!d || typeof d !== "object") return "None";
  var a = d.Data || d;
  if (typeof a.Channel !== "number") return "None";
  var t = alarmTime(a.AlarmTime);
  return "Channel " + (a.Channel + 1) + ": " + (CH_STATES[a.Status] || "Offline").toLowerCase() + (t ? ", " + t : "");
}
function statusRow(ch) {
  if (chRows[ch]) return chRows[ch];
  var tr = document.createElement("tr");
  for (var i = 0; i < 4; i++) tr.appendChild(document.createElement("td"));
  tr.cells[0].textContent = "Channel " + (ch + 1);
  $("chtable").tBodies[0].appendChild(tr);
  $("chnone").hidden = true;
  var sel = $("livech");
  if (!sel.querySelector('option[value="' + ch + '"]')) {
    var o = document.createElement("option");
    o.value = ch; o.textContent = "Channel " + (ch + 1); sel.appendChild(o);
  }
  return (chRows[ch] = tr);
}

// ---- parameter forms ----
function words(key) {
  if (KEY_WORDS[key]) return KEY_WORDS[key];
  var k = String(key).replace(/^(b|u8|u16|u32|dw|n|s|sz|by|c)(?=[A-Z])/, "").replace(/_?flag$/i, "");
  var parts = k.replace(/([a-z0-9])([A-Z])/g, "$1 $2").replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2")
    .split(/[\s_]+/).filter(function (x) { return x; });
  var out = parts.map(function (p) {
    var w = PART_WORDS[p.toLowerCase()];
    return w !== undefined ? w : (p.length > 1 && p === p.toUpperCase() ? p : p.toLowerCase());
  }).join(" ");
  return out ? out.charAt(0).toUpperCase() + out.substring(1) : String(key);
}
function isScalar(v) { return v === null || typeof v !== "object"; }
// A switch the device keeps as 0 or 1.
function isFlag(key, value) {
  return (value === 0 || value === 1) && /(_flag|Enable|Enabled|Switch)$|^b[A-Z]/.test(key);
}
function isEmpty(v) { return v !== null && typeof v === "object" && Object.keys(v).length === 0; }
// An input for one value; `put` writes the edited value back.
function field(value, put, label, key, asFlag) {
  var inp = document.createElement("input");
  if (asFlag !== undefined ? asFlag : isFlag(key || "", value)) {
    inp.type = "checkbox"; inp.checked = value === 1;
    inp.onchange = function () { put(inp.checked ? 1 : 0); };
  } else if (typeof value === "boolean") {
    inp.type = "checkbox"; inp.checked = value;
    inp.onchange = function () { put(inp.checked); };
  } else if (typeof value === "number") {
    inp.type = "number"; inp.value = value; inp.step = "any";
    inp.oninput = function () { var n = Number(inp.value); if (inp.value !== "" && isFinite(n)) put(n); };
  } else if (Array.isArray(value)) {
    inp.value = value.join(", ");
    inp.oninput = function () {
      put(inp.value.split(",").map(function (x) { x = x.trim(); var n = Number(x); return x !== "" && isFinite(n) ? n : x; })
        .filter(function (x) { return x !== ""; }));
    };
  } else {
    inp.value = value === null ? "" : value;
    if (/pass(word)?|pwd/i.test(key || "")) { inp.type = "password"; inp.autocomplete = "off"; }
    inp.oninput = function () { put(inp.value); };
  }
  if (label) inp.setAttribute("aria-label", label);
  return inp;
}
function keep() { $("pjson").value = JSON.stringify(form.data); }
function scalarArray(v) { return Array.isArray(v) && v.every(isScalar); }
function renderObject(obj, box) {
  var grid = document.createElement("div");
  grid.className = "grid";
  Object.keys(obj).forEach(function (k) {
    var v = obj[k];
    if (isScalar(v) || scalarArray(v)) {
      var lab = document.createElement("label");
      lab.textContent = words(k);
      grid.appendChild(lab);
      grid.appendChild(field(v, function (x) { obj[k] = x; keep(); }, words(k), k));
    }
  });
  if (grid.childNodes.length) box.appendChild(grid);
  Object.keys(obj).forEach(function (k) {
    var v = obj[k];
    if (isScalar(v) || scalarArray(v) || isEmpty(v)) return;
    var set = document.createElement("fieldset"), leg = document.createElement("legend");
    leg.textContent = words(k);
    set.appendChild(leg);
    if (Array.isArray(v)) renderArray(v, set); else renderObject(v, set);
    box.appendChild(set);
  });
}
// A list of records as a table, one row each; `rowName` names the rows (the
// channels of a page that is a list of channel records).
function renderArray(arr, box, rowName) {
  var named = rowName || function (i) { return String(i + 1); };
  var objs = arr.every(function (e) { return e && typeof e === "object" && !Array.isArray(e); });
  if (arr.every(scalarArray)) {
    // Rows of values (a schedule, a list per channel): one line each.
    var lines = document.createElement("div");
    lines.className = "grid";
    arr.forEach(function (e, i) {
      if (!e.length) return;
      lines.appendChild(document.createElement("label")).textContent = named(i);
      lines.appendChild(field(e, function (x) { arr[i] = x; keep(); }, named(i)));
    });
    if (lines.childNodes.length) box.appendChild(lines);
    return;
  }
  if (!objs) {
    arr.forEach(function (e, i) {
      if (isEmpty(e)) return;
      var set = document.createElement("fieldset"), leg = document.createElement("legend");
      leg.textContent = named(i);
      set.appendChild(leg);
      if (Array.isArray(e)) renderArray(e, set); else renderObject(e, set);
      box.appendChild(set);
    });
    return;
  }
  var cols = [];
  arr.forEach(function (e) {
    Object.keys(e).forEach(function (k) { if ((isScalar(e[k]) || scalarArray(e[k])) && cols.indexOf(k) < 0) cols.push(k); });
  });
  var table = document.createElement("table"), head = table.createTHead().insertRow();
  head.appendChild(document.createElement("th")).textContent = "";
  cols.forEach(function (k) { head.appendChild(document.createElement("th")).textContent = words(k); });
  // A column of switches only when every row holds 0 or 1.
  var flags = {};
  cols.forEach(function (k) {
    flags[k] = arr.every(function (e) { return !(k in e) || isFlag(k, e[k]); });
  });
  var body = table.createTBody();
  arr.forEach(function (e, i) {
    var tr = body.insertRow();
    tr.insertCell().textContent = named(i);
    cols.forEach(function (k) {
      var td = tr.insertCell();
      if (k in e) td.appendChild(field(e[k], function (x) { e[k] = x; keep(); }, words(k) + " " + (i + 1), k, flags[k]));
    });
  });
  box.appendChild(table);
  arr.forEach(function (e, i) {
    var nested = Object.keys(e).filter(function (k) { return !(isScalar(e[k]) || scalarArray(e[k]) || isEmpty(e[k])); });
    if (!nested.length) return;
    var set = document.createElement("fieldset"), leg = document.createElement("legend");
    leg.textContent = named(i);
    set.appendChild(leg);
    var sub = {};
    nested.forEach(function (k) { sub[k] = e[k]; });
    renderObject(sub, set);
    box.appendChild(set);
  });
}
function renderForm(page, data) {
  var box = $("pform");
  box.textContent = "";
  form.page = page; form.data = data;
  keep();
  if (Array.isArray(data)) renderArray(data, box, function (i) { return "Channel " + (i + 1); });
  else if (data && typeof data === "object") renderObject(data, box);
  if (!box.childNodes.length) {
    var p = document.createElement("p");
    p.className = "note"; p.textContent = "This page has no settings to show.";
    box.appendChild(p);
  }
}
function onParamReply(sub, d) {
  var page = d.Page;
  if (sub === 0) {
    var failed = d.ParamData === "err";
    log("param read " + page + (failed ? " err" : " ok"));
    if (page === 161121) { say("fresult", failed ? "Could not save the device's settings file" : "Saved the device's settings file", !failed); return; }
    // A late answer for a page the operator has left changes nothing shown.
    if (page !== parseInt($("pageid").value, 10)) return;
    if (failed && CHOICES[page]) {
      renderForm(page, JSON.parse(JSON.stringify(CHOICES[page].data)));
      say("presult", CHOICES[page].note);
      return;
    }
    if (failed) {
      $("pform").textContent = ""; $("pjson").value = "";
      say("presult", "Could not read " + settingsName(page) + ".", false);
      return;
    }
    var data = d.ParamData;
    if (typeof data === "string") { try { data = JSON.parse(data); } catch (e) { data = null; } }
    if (data === null || typeof data !== "object") {
      $("pform").textContent = ""; $("pjson").value = typeof d.ParamData === "string" ? d.ParamData : "";
      say("presult", "The device answered for " + settingsName(page) + " in a form this page cannot show.", false);
      return;
    }
    renderForm(page, data);
    say("presult", "Read " + settingsName(page) + ".", true);
  } else {
    var ok = d.ParamData && d.ParamData.result === 1;
    log("param set " + page + " result " + (d.ParamData ? d.ParamData.result : ""));
    if (page !== parseInt($("pageid").value, 10)) return;
    var refused = !ok && d.ParamData && d.ParamData.refused;
    if (refused && refused.key) {
      // A value the device's field cannot hold: nothing was sent.
      var why = refused.kind === "text"
        ? " takes at most " + refused.max + " bytes of text, not " + refused.value
        : refused.kind === "entries"
        ? " holds at most " + refused.max + " entries on this device, not " + refused.value
        : " takes " + refused.min + " to " + refused.max + ", not " + refused.value;
      say("presult", "Could not save " + settingsName(page) + ": " + words(refused.key) + why +
        ". Nothing was sent to the device.", false);
      return;
    }
    say("presult", ok ? "Saved " + settingsName(page) + "." : "Could not save " + settingsName(page) + ".", ok);
  }
}

// ---- messages of the program ----
function onEvent(text) {
  var m = JSON.parse(text), d = m.data ? JSON.parse(m.data) : {};
  if (m.msgID === 0) {
    init = d;
    log("init port " + d.port + " lg " + d.defaultLg + " version " + d.version);
    toClient({msgID: 1});
  } else if (m.msgID === 2) {
    $("stamp").textContent = pictureTime(d.timestamp);
  }
}
function fileResultText(sub, d) {
  if (sub === 140) {
    var ok = (d.Success || []).map(function (c) { return c + 1; }), bad = (d.Failed || []).map(function (c) { return c + 1; });
    if (!ok.length && !bad.length) return ["Nothing was exported", false];
    return [(ok.length ? "Exported channel" + (ok.length > 1 ? "s " : " ") + ok.join(", ") : "") +
      (ok.length && bad.length ? "; " : "") +
      (bad.length ? "could not export channel" + (bad.length > 1 ? "s " : " ") + bad.join(", ") : ""), !bad.length];
  }
  var st = d.Status || [], chs = channels($("fch").value), good = [], failed = [];
  st.forEach(function (s, i) { (s < 0 ? failed : good).push((chs[i] !== undefined ? chs[i] : i) + 1); });
  if (!st.length) return ["Nothing was imported", false];
  return [(good.length ? "Imported into channel" + (good.length > 1 ? "s " : " ") + good.join(", ") : "") +
    (good.length && failed.length ? "; " : "") +
    (failed.length ? "could not import into channel" + (failed.length > 1 ? "s " : " ") + failed.join(", ") : ""), !failed.length];
}
function onReply(text) {
  var m = JSON.parse(text), d = m.Data;
  switch (m.MainType) {
  case 0:
    if (m.SubType === 101) {
      $("state").textContent = "Online";
      var rsp = (d && d.LoginRsp) || {};
      $("devname").textContent = rsp.DeviceName || rsp.devName || "Device";
      var n = parseInt(rsp.ChannelNum, 10) || 0;
      for (var c = 0; c < n && c < 256; c++) if (!$("livech").querySelector('option[value="' + c + '"]')) {
        var o = document.createElement("option"); o.value = c; o.textContent = "Channel " + (c + 1); $("livech").appendChild(o);
      }
      log("login ok " + Object.keys(rsp).length + " keys");
    } else {
      $("state").textContent = LINK_STATES[m.SubType] || "Offline";
      log("link state " + m.SubType);
    }
    break;
  case 3:
    if (m.SubType === 611) {
      // A report that is not a list of channel records shows nothing.
      if (!Array.isArray(d)) { log("report 611 not a list"); break; }
      d.forEach(function (c, i) {
        if (!c || typeof c !== "object") return;
        var r = statusRow(i);
        r.cells[1].textContent = c.CurChnName === undefined ? "" : String(c.CurChnName);
        r.cells[2].textContent = channelState(c);
        r.cells[2].className = c.CurChnState === 2 && !c.VLossState ? "ok" : "bad";
        r.cells[3].textContent = c.RecState ? "Recording" : "Not recording";
      });
      log("report 611 channels " + d.length);
    } else if (m.SubType === 610) {
      if (!d || typeof d !== "object") { log("report 610 not an object"); break; }
      lastStatus = d;
      $("devstatus").textContent = deviceStatusText(d);
      log("report 610 " + d.AlarmTime);
    } else if (m.SubType === 190) {
      $("lastalarm").textContent = lastAlarmText(d);
      log("report 190 " + (d ? (d.Data || d).Channel : "null"));
    }
    break;
  case 5: onParamReply(m.SubType, d); break;
  case 6:
    if (m.SubType === 37 && d.Data) { chosen.firmware = d.Data; $("uppath").textContent = d.Data; log("firmware chosen"); }
    if (m.SubType === 38) {
      if (d.status) {
        if (d.percent !== undefined) $("upprogress").value = d.percent;
        var words38 = UPGRADE_STATES[d.status] || "The upgrade failed";
        var done = d.status === "upgrade ok" || d.status === "ipc upgrade success";
        var busy = d.percent !== undefined || d.status === "upgrading" || d.status === "write flash progress";
        if (d.status === "do in callback") { words38 = "Upgrade started"; busy = true; }
        say("upstatus", words38 + (d.percent !== undefined ? " " + d.percent + "%" : ""), done ? true : busy ? undefined : false);
        log("upgrade " + d.status + (d.percent !== undefined ? " " + d.percent : ""));
      } else if (d.Code) {
        say("upstatus", chosen.firmware ? "The upgrade could not start" : "Choose a firmware file first", false);
      }
    }
    if (m.SubType === 39) say("upstatus", d.Code ? "No upgrade is running" : "Upgrade stopped", d.Code ? false : undefined);
    break;
  case 7: log("remote test " + m.SubType + " " + JSON.stringify(d)); break;
  case 19: log("async reply " + JSON.stringify(d).substring(0, 80)); break;
  case 54:
    if (d.Code === 0) {
      if (m.SubType === 55) { chosen.folder = d.Path; $("ffolderpath").textContent = d.Path; $("xfolderpath").textContent = d.Path; }
      else { chosen.file = d.Path; $("ffilepath").textContent = d.Path; }
      log("chosen " + m.SubType);
    }
    break;
  case 55:
    var fr = fileResultText(m.SubType, d);
    say("fresult", fr[0], fr[1]);
    log("files " + m.SubType + " " + JSON.stringify(d));
    break;
  case 56:
    say("xresult", d.Code === 0 ? "Exported the channel list" : chosen.folder ? "Could not write the file" : "Choose a folder first", d.Code === 0);
    log("excel " + d.Code);
    break;
  case 57: log("size " + d.width + "x" + d.height); break;
  }
}
function channels(text) { return text.split(",").map(function (x) { return parseInt(x, 10); }).filter(function (x) { return x >= 0; }); }
// Channel numbers as the operator counts them (from 1), as the program's (from 0).
function fromOne(text) { return channels(text).filter(function (x) { return x >= 1; }).map(function (x) { return x - 1; }); }
function wire() {
  var sel = $("pageid");
  PAGES.forEach(function (p) { var o = document.createElement("option"); o.value = p[0]; o.textContent = p[1]; sel.appendChild(o); });
  var btns = document.querySelectorAll("#tabs button");
  for (var i = 0; i < btns.length; i++) btns[i].onclick = function () {
    show(this.dataset.page);
    // The settings open with the chosen page read.
    if (this.dataset.page === "params" && form.data === null && ctx) $("pquery").click();
  };
  // Choosing a page reads it.
  sel.onchange = function () {
    var how = PAGE_READS[parseInt(sel.value, 10)];
    $("ptype").value = how ? how[0] : 1000;
    $("pform").textContent = ""; $("pjson").value = "";
    $("pquery").click();
  };
  $("pquery").onclick = function () {
    var page = parseInt(sel.value, 10), how = PAGE_READS[page];
    say("presult", "Reading " + settingsName(page) + "...");
    param(page, parseInt($("ptype").value, 10), 0, how && String(how[0]) === $("ptype").value ? how[1] : "");
  };
  $("pset").onclick = function () {
    var t = $("pjson").value, page = parseInt(sel.value, 10);
    try { JSON.parse(t); } catch (e) { say("presult", "Read " + settingsName(page) + " before saving them.", false); return; }
    say("presult", "Saving " + settingsName(page) + "...");
    param(page, 2000, 1, t);
  };
  $("liveopen").onclick = openLive;
  $("liveclose").onclick = function () { $("live").removeAttribute("src"); toClient({msgID: 2}); };
  $("upchannels").oninput = function () {
    $("upmask").value = fromOne(this.value).reduce(function (m, c) { return c < 32 ? (m | (1 << c)) >>> 0 : m; }, 0);
  };
  $("fchannels").oninput = function () { $("fch").value = fromOne(this.value).join(","); };
  $("upfile").onclick = function () { toClient({msgID: 36, MainType: 36, SubType: 37, Data: {}}); };
  $("upstart").onclick = function () {
    toClient({msgID: 36, MainType: 36, SubType: 38, Data: {FilePath: chosen.firmware || "", Filetype: 0,
      Channelmask: parseInt($("upmask").value, 10) || 0}});
  };
  $("upstop").onclick = function () { toClient({msgID: 36, MainType: 36, SubType: 39, Data: {}}); };
  $("ffolder").onclick = $("xfolder").onclick = function () { toClient({msgID: 54, MainType: 54, SubType: 55, Data: {}}); };
  $("ffile").onclick = function () { toClient({msgID: 54, MainType: 54, SubType: 56, Data: {}}); };
  $("fexport").onclick = function () {
    var chs = channels($("fch").value);
    toClient({msgID: 139, MainType: 139, SubType: 140, Data: {data: {Channel: chs, filePath: chosen.folder || "",
      fileName: chs.map(function (c) { return "IPC_CH" + (c + 1) + ".bin"; })}}});
  };
  $("fimport").onclick = function () {
    var f = chosen.file || "";
    toClient({msgID: 139, MainType: 139, SubType: 141, Data: {data: {ChArr: channels($("fch").value), filePath: f,
      fileName: f.substring(f.lastIndexOf("/") + 1)}}});
  };
  $("xexport").onclick = function () {
    var rows = [];
    for (var ch in chRows) rows.push({time: String(ch), num: chRows[ch].cells[1].textContent});
    toClient({msgID: 109, MainType: 109, SubType: 0, Data: {Path: chosen.folder || "", FileName: $("xname").value,
      FileData: rows, FileRow: rows.length, FileCol: 2, ExcelType: 0}});
  };
  show("status");
}
window.addEventListener("load", function () {
  wire();
  new QWebChannel(qt.webChannelTransport, function (channel) {
    ctx = channel.objects.ydWebConext;
    ctx.sendJsonToWeb.connect(onEvent);
    ctx.sendToWebData.connect(onReply);
    log("channel ready");
    toClient({msgID: 0});
  });
});
// Test hooks: the program's tests drive the pages as the operator would.
window.zez = {show: show, openLive: openLive, param: param, toClient: toClient, chosen: chosen,
  click: function (id) { $(id).click(); }};

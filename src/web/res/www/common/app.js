// The embedded device UI: talks to the program only through the web channel
// object "ydWebConext" (parameters, reports, live pictures, files).
"use strict";
var PAGES = [[517,"AlarmAbnormity"],[582,"AlarmBlock"],[518,"AlarmIO"],[516,"AlarmMotion"],[808,"AlarmNewIO"],
  [723,"AlarmPIR"],[597,"AnalogCh"],[556,"AutoUpgrade"],[573,"ChLive"],[701,"ChnInfo"],[502,"CSysInfBase"],
  [525,"CSysMaintain"],[558,"CSystemID"],[521,"Defaultparam"],[709,"EPlatform"],[711,"FishEye"],[549,"FTP"],
  [866,"FtpPlan"],[722,"GB"],[587,"ImgCtrl"],[818,"IOAlarmManage"],[592,"LensShade"],[715,"LiveParam"],
  [529,"PlatformSet"],[589,"ProManage"],[868,"PtzSchedule"],[713,"SwitchSet"],[503,"SysInfHdd"],
  [524,"SysParamDst"],[510,"SysParamPTZ"],[504,"SysParamSerial"],[505,"SysParamUSer"],[714,"UserAF"]];
var ctx = null, init = {}, chRows = {}, lastStatus = {}, chosen = {};
function $(id) { return document.getElementById(id); }
function log(t) {
  console.log(t);
  var l = $("log"); if (l) { l.textContent += t + "\n"; l.scrollTop = l.scrollHeight; }
}
function toClient(obj) { ctx.recvJsonData(JSON.stringify(obj)); }
function param(message, type, opt, data) {
  ctx.recvMsgFromWeb(JSON.stringify({message: message, type: type, optType: opt, data: data || ""}));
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
function onEvent(text) {
  var m = JSON.parse(text), d = m.data ? JSON.parse(m.data) : {};
  if (m.msgID === 0) {
    init = d;
    log("init port " + d.port + " lg " + d.defaultLg + " version " + d.version);
    toClient({msgID: 1});
  } else if (m.msgID === 2) {
    $("stamp").textContent = d.timestamp;
  }
}
function statusRow(ch) {
  if (chRows[ch]) return chRows[ch];
  var tr = document.createElement("tr");
  for (var i = 0; i < 4; i++) tr.appendChild(document.createElement("td"));
  tr.cells[0].textContent = ch;
  $("chtable").tBodies[0].appendChild(tr);
  return (chRows[ch] = tr);
}
function onReply(text) {
  var m = JSON.parse(text), d = m.Data;
  switch (m.MainType) {
  case 0:
    if (m.SubType === 101) {
      $("state").textContent = "Online";
      $("devname").textContent = (d.LoginRsp && (d.LoginRsp.DeviceName || d.LoginRsp.devName)) || "Device";
      log("login ok " + Object.keys(d.LoginRsp || {}).length + " keys");
    } else {
      $("state").textContent = "State " + m.SubType;
      log("link state " + m.SubType);
    }
    break;
  case 3:
    if (m.SubType === 611) {
      d.forEach(function (c, i) {
        var r = statusRow(i);
        r.cells[1].textContent = c.CurChnName; r.cells[2].textContent = c.CurChnState; r.cells[3].textContent = c.RecState;
      });
      log("report 611 channels " + d.length);
    } else if (m.SubType === 610) {
      lastStatus = d;
      $("devstatus").textContent = "record " + d.RecordStatus + " motion " + d.MotionStatus + " hdd " + d.HddStatus.join(",");
      log("report 610 " + d.AlarmTime);
    } else if (m.SubType === 190) {
      $("lastalarm").textContent = d ? JSON.stringify(d.Data || d) : "-";
      log("report 190 " + (d ? (d.Data || d).Channel : "null"));
    }
    break;
  case 5:
    if (m.SubType === 0) {
      $("pjson").value = typeof d.ParamData === "string" ? d.ParamData : JSON.stringify(d.ParamData, null, 2);
      $("presult").textContent = "read page " + d.Page + (d.ParamData === "err" ? " failed" : "");
      log("param read " + d.Page + (d.ParamData === "err" ? " err" : " ok"));
    } else {
      $("presult").textContent = "saved page " + d.Page + " result " + d.ParamData.result;
      log("param set " + d.Page + " result " + d.ParamData.result);
    }
    break;
  case 6:
    if (m.SubType === 37 && d.Data) { chosen.firmware = d.Data; $("uppath").textContent = d.Data; log("firmware chosen"); }
    if (m.SubType === 38 && d.status) {
      if (d.percent !== undefined) $("upprogress").value = d.percent;
      $("upstatus").textContent = d.status;
      log("upgrade " + d.status + (d.percent !== undefined ? " " + d.percent : ""));
    }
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
    $("fresult").textContent = JSON.stringify(d);
    log("files " + m.SubType + " " + JSON.stringify(d));
    break;
  case 56: $("xresult").textContent = d.Code === 0 ? "written" : "failed"; log("excel " + d.Code); break;
  case 57: log("size " + d.width + "x" + d.height); break;
  }
}
function channels(text) { return text.split(",").map(function (x) { return parseInt(x, 10); }).filter(function (x) { return x >= 0; }); }
function wire() {
  var sel = $("pageid");
  PAGES.forEach(function (p) { var o = document.createElement("option"); o.value = p[0]; o.textContent = p[1] + " (" + p[0] + ")"; sel.appendChild(o); });
  var btns = document.querySelectorAll("#tabs button");
  for (var i = 0; i < btns.length; i++) btns[i].onclick = function () { show(this.dataset.page); };
  $("pquery").onclick = function () { param(parseInt(sel.value, 10), parseInt($("ptype").value, 10), 0, ""); };
  $("pset").onclick = function () {
    var t = $("pjson").value;
    try { JSON.parse(t); } catch (e) { $("presult").textContent = "not JSON"; return; }
    param(parseInt(sel.value, 10), 2000, 1, t);
  };
  $("liveopen").onclick = openLive;
  $("liveclose").onclick = function () { $("live").removeAttribute("src"); toClient({msgID: 2}); };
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

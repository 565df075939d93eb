// The phone page: what plays and the queue (asked for every 3 seconds), a search with a
// genre choice in pages of 50, and a request button per song. Every text from a tag is set
// with textContent, never as HTML.
"use strict";

(function () {
  const el = (id) => document.getElementById(id);
  const search = el("search");
  const genre = el("genre");
  const results = el("results");
  const more = el("more");
  const message = el("message");
  const total = el("total");
  let page = 1;
  let asked = 0;       // numbers the searches, so that an old answer never replaces a newer one
  let typing = null;

  function say(text, good) {
    message.textContent = text;
    message.className = good ? "good" : "bad";
  }

  function clock(seconds) {
    const s = Math.max(0, Math.floor(seconds));
    return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0");
  }

  async function getJson(path) {
    const response = await fetch(path, { credentials: "same-origin", cache: "no-store" });
    const body = await response.json().catch(() => ({}));
    if (!response.ok) throw new Error(body.error || "The jukebox did not answer.");
    return body;
  }

  function showNow(now) {
    const playing = now.playing;
    el("now-empty").hidden = !!playing;
    el("now-song").hidden = !playing;
    if (playing) {
      el("now-title").textContent = playing.title;
      el("now-artist").textContent = playing.artist;
      el("now-remaining").textContent = clock(playing.remaining) + " left";
    }
    const queue = el("queue");
    queue.replaceChildren();
    for (const song of now.queue || []) {
      const row = document.createElement("li");
      row.className = "queue-row";
      row.textContent = song.artist + " - " + song.title;
      if (song.mine || song.phone) {
        const mark = document.createElement("span");
        mark.className = "mark " + (song.mine ? "mark-yours" : "mark-phone");
        mark.textContent = song.mine ? "yours" : "from a phone";
        row.appendChild(mark);
      }
      queue.appendChild(row);
    }
    el("queue-empty").hidden = (now.queue || []).length > 0;
  }

  async function refreshNow() {
    try {
      showNow(await getJson("/api/now"));
    } catch (e) {
      // The next poll tries again; a guest needs no word for one missed answer.
    }
  }

  function songRow(song) {
    const row = document.createElement("li");
    row.className = "song-row";
    row.dataset.id = song.id;
    const text = document.createElement("div");
    text.className = "song-text";
    const title = document.createElement("div");
    title.className = "song-title";
    title.textContent = song.title;
    const detail = document.createElement("div");
    detail.className = "song-detail";
    detail.textContent = song.artist + (song.genre ? " \u00b7 " + song.genre : "") + " \u00b7 " + song.length;
    text.append(title, detail);
    const button = document.createElement("button");
    button.type = "button";
    button.className = "request-button";
    button.textContent = "Request";
    button.addEventListener("click", () => request(song, button));
    row.append(text, button);
    return row;
  }

  async function findSongs(append) {
    const number = ++asked;
    const query = new URLSearchParams({ q: search.value, page: String(page) });
    if (genre.value) query.set("genre", genre.value);
    try {
      const found = await getJson("/api/songs?" + query.toString());
      if (number !== asked) return;
      if (!append) results.replaceChildren();
      for (const song of found.songs) results.appendChild(songRow(song));
      total.textContent = found.total === 1 ? "1 song" : found.total + " songs";
      more.hidden = page * found.pageSize >= found.total;
    } catch (e) {
      if (number === asked) say(e.message, false);
    }
  }

  function startSearch() {
    page = 1;
    findSongs(false);
  }

  async function request(song, button) {
    button.disabled = true;
    try {
      const response = await fetch("/api/request", {
        method: "POST",
        credentials: "same-origin",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ id: song.id }),
      });
      const body = await response.json().catch(() => ({}));
      if (response.ok) {
        // Place 0: nothing played, so the song started at once.
        say(body.place === 0 ? "Your song is playing now: " + song.title
          : body.place === 1 ? "Your song is next: " + song.title
                             : "Your song is number " + body.place + " in the queue: " + song.title, true);
        refreshNow();
      } else {
        say(body.error || "The jukebox did not take the request.", false);
      }
    } catch (e) {
      say("The jukebox cannot be reached. Are you on the bar's Wi-Fi?", false);
    } finally {
      button.disabled = false;
    }
  }

  async function loadGenres() {
    try {
      const found = await getJson("/api/genres");
      const addGroup = (label, list) => {
        if (!list.length) return;
        const group = document.createElement("optgroup");
        group.label = label;
        for (const g of list) {
          const option = document.createElement("option");
          option.value = g.id;
          option.textContent = g.name;
          group.appendChild(option);
        }
        genre.appendChild(group);
      };
      addGroup("Groups", found.groups || []);
      addGroup("Genres", found.genres || []);
    } catch (e) {
      // Without the genres the search still works over all songs.
    }
  }

  search.addEventListener("input", () => {
    clearTimeout(typing);
    typing = setTimeout(startSearch, 250);
  });
  genre.addEventListener("change", startSearch);
  more.addEventListener("click", () => {
    page += 1;
    findSongs(true);
  });

  refreshNow();
  setInterval(refreshNow, 3000);
  loadGenres();
  startSearch();
})();

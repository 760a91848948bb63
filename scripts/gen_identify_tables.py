#!/usr/bin/env python3
"""Generates the identify-field tables.

Reads src/catalogue/identify_tables.txt and writes
src/catalogue/identify_tables.cpp: one constant idAttr array per kind of
identify data and the index of all of them by IDD_TYPE. Before it writes
anything it checks every table: the row count it declares, paired repeat
markers, every bit row following a value row of its start, and the field
names that the NVMe identify printer keys on.

Usage: gen_identify_tables.py [--check]
  --check  compare the generated file with the one in the tree and exit 1
           when it differs or a table is wrong (nothing is written).
"""
import os
import re
import shlex
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
DATA = os.path.join(ROOT, 'src', 'catalogue', 'identify_tables.txt')
SOURCE = os.path.join(ROOT, 'src', 'catalogue', 'identify_tables.cpp')

KINDS = [
    'PVN_ONE_CLIENT_IDD', 'CLIENT_ACS3_IDD', 'CLIENT_ACS4_IDD', 'SAS_INQ_DATA', 'NVME_IDD',
    'NVME_NAMESPACE_IDD', 'NVME_ARBITRATION_FEATURE', 'NVME_POWER_MGNT_FEATURE',
    'NVME_LBA_RANGE_FEATURE', 'NVME_LBA_RANGE_TYPE_FEATURE', 'NVME_TEMP_THRESHOLD_FEATURE',
    'NVME_ERROR_RECOVERY_FEATURE', 'NVME_VOLATILE_WRITE_CACHE_FEATURE', 'NVME_NUM_QUEUES_FEATURE',
    'NVME_INTERRUPT_COALESCING_FEATURE', 'NVME_INTERRUPT_VECTOR_CONFIG_FEATURE',
    'NVME_WRITE_ATOMICITY_FEATURE', 'NVME_ASYNC_EVENT_CONFIG_FEATURE',
    'NVME_SOFTWARE_PROGRESS_MARKER_FEATURE', 'NVME3_IDD', 'NVME3_NAMESPACE_IDD',
    'NVME3_POWER_MGNT_FEATURE', 'NVME3_TEMP_THRESHOLD_FEATURE', 'NVME3_ERROR_RECOVERY_FEATURE',
    'NVME3_ASYNC_EVENT_CONFIG_FEATURE',
]

# The labels the NVMe identify printer decides by; a table of that kind must
# hold each of them (a missing one would silently drop a field).
_CTRL12 = ('vid ssvid sn mn fr rab ieee cmic mdts cntlid ver rtd3r rtd3e oaes oacs acl aerl frmw '
           'lpa elpe npss avscc apsta wctemp cctemp mtfa hmpre hmmin tnvmcap unvmcap rpmbs kas '
           'sqes cqes maxcmd nn oncs fuses fna vwc awun awupf nvscc acwu sgls subnqn ps mp enlat '
           'exlat rrt rrl rwt rwl idlp ips actp apw aps').split() + [
               'Major Number', 'Minor Number', 'Tertiary Number']
_NS12 = ('nsze ncap nuse nsfeat nlbaf flbas dpc dps nmic rescap fpi nawun nawupf nacwu nabsn nabo '
         'nabspf nvmcap nguid eui64 lbaf ms ds').split()
KEYED_NAMES = {
    'NVME_IDD': _CTRL12,
    'NVME3_IDD': _CTRL12 + 'ctratt fguid edstt dsto fwug hctma mntmt mxtmt sanicap'.split(),
    'NVME_NAMESPACE_IDD': _NS12,
    'NVME3_NAMESPACE_IDD': _NS12 + ['dlfeat', 'noiob'],
}
# Labels the power-state lines find by a part of their text.
KEYED_PARTS = {k: ['Max Power Scale', 'Non-Operational State'] for k in ('NVME_IDD', 'NVME3_IDD')}
KEYED_PARTS.update({k: ['rp\n'] for k in ('NVME_NAMESPACE_IDD', 'NVME3_NAMESPACE_IDD')})

MARK_START = 'RepeatStart'
MARK_END = 'RepeatEnd'


class DataError(Exception):
    pass


def row(start, size, label, is_bit=False, is_str=False, bstart=0, bsize=0, wvalue=0):
    return {'wstart': start, 'wsize': size, 'isBit': is_bit, 'isStr': is_str, 'bstart': bstart,
            'bsize': bsize, 'wvalue': wvalue, 'desc': label}


def number(text, where):
    try:
        return int(text, 0)
    except ValueError:
        raise DataError('%s: %r is not a number' % (where, text))


def options(words, where):
    """key=value words after the positional ones."""
    out = {}
    for w in words:
        if '=' not in w:
            raise DataError('%s: unexpected %r' % (where, w))
        k, v = w.split('=', 1)
        out[k] = v
    return out


def read_row(words, where):
    """One value, text or bit line as a row (starts relative to its block)."""
    kind = words[0]
    if kind == 'value' and len(words) >= 4:
        opts = options(words[3:-1], where)
        return row(number(words[1], where), number(words[2], where), words[-1],
                   wvalue=number(opts.get('w', '0'), where), bstart=number(opts.get('off', '0'), where))
    if kind == 'text' and len(words) == 4:
        return row(number(words[1], where), number(words[2], where), words[3], is_str=True)
    if kind == 'bit' and len(words) >= 5:
        opts = options(words[4:-1], where)
        return row(number(words[1], where), number(opts.get('size', '0'), where), words[-1], is_bit=True,
                   bstart=number(words[2], where), bsize=number(words[3], where))
    raise DataError('%s: cannot read %r' % (where, ' '.join(words)))


def parse(path):
    tables = []
    table = None
    block = None    # the open repeat block or replacement: {'kind', 'rows', ...}
    with open(path, encoding='ascii') as f:
        for lineno, raw in enumerate(f, 1):
            where = '%s:%d' % (os.path.relpath(path, ROOT), lineno)
            line = raw.strip()
            if not line or line.startswith('#'):
                continue
            try:
                words = shlex.split(line, posix=True)
            except ValueError as e:
                raise DataError('%s: %s' % (where, e))
            words = [w.encode('ascii').decode('unicode_escape') for w in words]
            head = words[0]
            if head == 'table':
                if block:
                    raise DataError('%s: table inside an open block' % where)
                opts = options(words[2:], where)
                table = {'name': words[1], 'kind': opts.get('kind'), 'rows': int(opts.get('rows', -1)),
                         'base': opts.get('base'), 'items': [], 'where': where}
                if table['kind'] not in KINDS:
                    raise DataError('%s: unknown kind %r' % (where, table['kind']))
                tables.append(table)
                continue
            if table is None:
                raise DataError('%s: line outside a table' % where)
            if head == 'repeat':
                if block:
                    raise DataError('%s: repeat inside an open block' % where)
                opts = options(words[3:], where)
                block = {'kind': 'repeat', 'count': number(words[1], where), 'step': number(words[2], where),
                         'list': number(opts.get('list', words[1]), where), 'rows': [], 'where': where}
                continue
            if head == 'replace':
                if block or not table['base']:
                    raise DataError('%s: replace outside a derived table or inside a block' % where)
                block = {'kind': 'replace', 'start': number(words[1], where), 'rows': [], 'where': where}
                continue
            if head == 'end':
                if not block:
                    raise DataError('%s: end without repeat or replace' % where)
                table['items'].append(block)
                block = None
                continue
            if head == 'relabel':
                if block or not table['base'] or len(words) != 4:
                    raise DataError('%s: cannot read %r' % (where, line))
                bstart = None if words[2] == '-' else number(words[2], where)
                table['items'].append({'kind': 'relabel', 'start': number(words[1], where), 'bstart': bstart,
                                       'label': words[3], 'where': where})
                continue
            r = read_row(words, where)
            r['where'] = where
            (block['rows'] if block else table['items']).append(r)
        if block:
            raise DataError('%s: block not closed' % block['where'])
    return tables


def expand_items(items, where):
    """Rows of plain items and repeat blocks (markers included)."""
    out = []
    for item in items:
        if item.get('kind') == 'repeat':
            out.append(row(0, 0, MARK_START, wvalue=item['count']))
            for k in range(item['list']):
                for r in item['rows']:
                    moved = dict(r)
                    moved['wstart'] += k * item['step']
                    out.append(moved)
            out.append(row(0, 0, MARK_END))
        elif 'desc' in item:
            out.append(item)
        else:
            raise DataError('%s: %s belongs in a derived table' % (item['where'], item['kind']))
    return out


def derive(base_rows, items, name):
    rows = [dict(r) for r in base_rows]
    for item in items:
        if item.get('kind') == 'replace':
            at = [i for i, r in enumerate(rows) if r['wstart'] == item['start'] and r['wsize'] != 0]
            if not at:
                raise DataError('%s: %s has no rows at %d to replace' % (item['where'], name, item['start']))
            if at != list(range(at[0], at[-1] + 1)):
                raise DataError('%s: the rows at %d are not together' % (item['where'], item['start']))
            rows[at[0]:at[-1] + 1] = expand_items(item['rows'], item['where'])
        elif item.get('kind') == 'relabel':
            hits = [r for r in rows if r['wstart'] == item['start'] and r['wsize'] != 0 and
                    (r['isBit'] if item['bstart'] is not None else not r['isBit']) and
                    (item['bstart'] is None or r['bstart'] == item['bstart'])]
            if len(hits) != 1:
                raise DataError('%s: relabel matches %d rows' % (item['where'], len(hits)))
            hits[0]['desc'] = item['label']
        else:
            raise DataError('%s: only replace and relabel in a derived table' % item.get('where', name))
    return rows


def fill_bit_sizes_and_check(name, rows):
    """Bit rows take the size of the value row they follow; checks markers."""
    head = None
    open_marker = False
    for i, r in enumerate(rows):
        if r['wsize'] == 0 and r['desc'] in (MARK_START, MARK_END):
            if (r['desc'] == MARK_START) == open_marker:
                raise DataError('%s: row %d: unpaired %s' % (name, i, r['desc']))
            open_marker = r['desc'] == MARK_START
            head = None
            continue
        if r['isBit']:
            if head is None or head['wstart'] != r['wstart']:
                raise DataError('%s: row %d (%r at %d) does not follow a value row of its start'
                                % (name, i, r['desc'], r['wstart']))
            if r['bsize'] < 1 or r['bstart'] < 0:
                raise DataError('%s: row %d has no bits' % (name, i))
            if r['wsize'] == 0:
                r['wsize'] = head['wsize']
            unit = 16 if name_is_ata(name) else 8
            if r['bstart'] + r['bsize'] > r['wsize'] * unit:
                raise DataError('%s: row %d (%r) reaches beyond its field' % (name, i, r['desc']))
        else:
            if r['wsize'] < 1:
                raise DataError('%s: row %d (%r) has no size' % (name, i, r['desc']))
            head = r
    if open_marker:
        raise DataError('%s: %s without %s' % (name, MARK_START, MARK_END))


ATA_TABLES = set()


def name_is_ata(name):
    return name in ATA_TABLES


def build(tables):
    done = {}
    for t in tables:
        if t['name'] in done:
            raise DataError('%s: table %s twice' % (t['where'], t['name']))
        if t['kind'] in ('PVN_ONE_CLIENT_IDD', 'CLIENT_ACS3_IDD', 'CLIENT_ACS4_IDD'):
            ATA_TABLES.add(t['name'])
        if t['base']:
            if t['base'] not in done:
                raise DataError('%s: base %s is not declared before' % (t['where'], t['base']))
            rows = derive(done[t['base']]['rows'], t['items'], t['name'])
        else:
            rows = expand_items(t['items'], t['where'])
        for r in rows:
            r.pop('where', None)
        fill_bit_sizes_and_check(t['name'], rows)
        if len(rows) != t['rows']:
            raise DataError('%s: %s has %d rows, declared %d' % (t['where'], t['name'], len(rows), t['rows']))
        labels = {r['desc'] for r in rows}
        missing = [n for n in KEYED_NAMES.get(t['kind'], []) if n not in labels]
        missing += [p for p in KEYED_PARTS.get(t['kind'], []) if not any(p in l for l in labels)]
        if missing:
            raise DataError('%s: %s lacks %s' % (t['where'], t['name'], ', '.join(missing)))
        done[t['name']] = {'kind': t['kind'], 'rows': rows}
    kinds = [v['kind'] for v in done.values()]
    for k in KINDS:
        if kinds.count(k) != 1:
            raise DataError('kind %s has %d tables' % (k, kinds.count(k)))
    return done


def c_string(text):
    out = []
    for ch in text:
        if ch == '\\':
            out.append('\\\\')
        elif ch == '"':
            out.append('\\"')
        elif ch == '\n':
            out.append('\\n')
        elif ' ' <= ch <= '~':
            out.append(ch)
        else:
            raise DataError('label %r holds a character outside printable ASCII' % text)
    return '"' + ''.join(out) + '"'


GENERATED = ('// Generated by scripts/gen_identify_tables.py from\n'
             '// src/catalogue/identify_tables.txt. Do not edit; edit the data file and\n'
             '// re-run the script.\n')


def render(order, done):
    out = [GENERATED, '#include "catalogue/identify_fields.h"\n', 'namespace {\n']
    for name in order:
        out.append('constexpr idAttr %s[] = {' % name)
        for r in done[name]['rows']:
            out.append('    {%d, %d, %s, %s, %d, %d, %d, %s},' % (
                r['wstart'], r['wsize'], 'true' if r['isBit'] else 'false', 'true' if r['isStr'] else 'false',
                r['bstart'], r['bsize'], r['wvalue'], c_string(r['desc'])))
        out.append('};\n')
    out.append('}  // namespace\n')
    out.append('const IDD_TABLE gaIddTables[MAX_IDD_TYPE] = {')
    by_kind = {done[n]['kind']: n for n in order}
    for k in KINDS:
        n = by_kind[k]
        out.append('    {%s, %s, static_cast<int>(sizeof(%s) / sizeof(%s[0]))},' % (k, n, n, n))
    out.append('};')
    out.append('')
    return '\n'.join(out)


def main(argv):
    check = argv[1:] == ['--check']
    if argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        tables = parse(DATA)
        done = build(tables)
        text = render([t['name'] for t in tables], done)
    except (DataError, OSError) as e:
        print('gen_identify_tables: %s' % e, file=sys.stderr)
        return 1
    try:
        with open(SOURCE, encoding='ascii') as f:
            current = f.read()
    except OSError:
        current = None
    if check:
        if current != text:
            print('gen_identify_tables: %s is out of date' % os.path.relpath(SOURCE, ROOT), file=sys.stderr)
            return 1
        return 0
    if current != text:
        with open(SOURCE, 'w', encoding='ascii') as f:
            f.write(text)
    print('gen_identify_tables: %d tables, %d rows' % (len(done), sum(len(v['rows']) for v in done.values())))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

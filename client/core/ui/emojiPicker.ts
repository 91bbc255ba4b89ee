// The emoji picker component with its styles, loaded on first use (the
// composer and the status dialog both offer it).
import EmojiPicker from 'vue3-emoji-picker';
import 'vue3-emoji-picker/css';

export default EmojiPicker;
